/*
 * Encodes a bitmap as an LZW-compressed TIFF held in memory. libtiff reads, writes and seeks
 * through callbacks that work on one growing byte buffer and its position. The tags are set first,
 * since they fix the row layout, then the rows are written from top to bottom, then the directory.
 * Closing the handle completes the buffer before it is returned.
 */
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "image/image_error.h"
#include "image_encoders.h"
#include "save_rows.h"

namespace kvimage {
namespace {

// A growing file in memory for libtiff.
struct TMemoryFile {
  TBytes bytes;
  toff_t position = 0;
};

TMemoryFile& Of(thandle_t handle) { return *static_cast<TMemoryFile*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* data, tmsize_t size) {
  TMemoryFile& f = Of(handle);
  // Seeking may leave the position past the end; checking first keeps the subtraction below from
  // wrapping.
  if (f.position >= f.bytes.size()) return 0;
  const auto n = std::min<size_t>(static_cast<size_t>(size), f.bytes.size() - f.position);
  std::memcpy(data, f.bytes.data() + f.position, n);
  f.position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t handle, void* data, tmsize_t size) {
  TMemoryFile& f = Of(handle);
  const auto n = static_cast<size_t>(size);
  // Writing inside the file overwrites, as when libtiff goes back to patch an offset; only a write
  // past the end grows the buffer.
  if (f.bytes.size() < f.position + n) f.bytes.resize(f.position + n);
  std::memcpy(f.bytes.data() + f.position, data, n);
  f.position += n;
  return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  TMemoryFile& f = Of(handle);
  switch (whence) {
    case SEEK_SET:
      f.position = offset;
      break;
    case SEEK_CUR:
      // The offset is unsigned, so a step back arrives as a huge number and the sum wraps to the
      // right place.
      f.position += offset;
      break;
    case SEEK_END:
      f.position = f.bytes.size() + offset;
      break;
    default:
      return static_cast<toff_t>(-1);
  }
  return f.position;
}

// EncodeTiff owns the buffer, so closing releases nothing.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return Of(handle).bytes.size(); }
// 0 says the file cannot be mapped, and libtiff uses ReadProc instead.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

struct TTiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

void SetTags(TIFF* tiff, const TKVBitmap& bitmap, TResolution dpi) {
  const TSampleLayout layout = SampleLayoutOf(bitmap.PixelFormat());
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(bitmap.Width()));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(bitmap.Height()));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(layout.bits));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(layout.samples));
  // PackedRow gives 1-bit rows with 1 as white, which matches black-is-zero.
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               layout.samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // The default strip size is worked out from the row size, so the tags for width, depth and
  // samples must be set before it.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(dpi.x));
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(dpi.y));
}

}  // namespace

TBytes EncodeTiff(const TKVBitmap& bitmap, TResolution dpi) {
  // Declared outside the block so that it outlives the handle, which may still write while
  // closing, also when an exception leaves the block.
  TMemoryFile file;
  {
    std::unique_ptr<TIFF, TTiffCloser> tiff(TIFFClientOpen("image", "w", &file, ReadProc, WriteProc,
                                                           SeekProc, CloseProc, SizeProc, MapProc,
                                                           UnmapProc));
    if (!tiff) throw EKVImageError("TIFF: cannot start the file");
    SetTags(tiff.get(), bitmap, dpi);
    std::vector<uint8_t> row;
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
      // libtiff expects 16-bit samples in the machine's own byte order.
      PackedRow(bitmap, y, TWordOrder::native, row);
      if (TIFFWriteScanline(tiff.get(), row.data(), static_cast<uint32_t>(y), 0) < 0) {
        throw EKVImageError("TIFF: cannot encode the image");
      }
    }
    if (!TIFFWriteDirectory(tiff.get())) throw EKVImageError("TIFF: cannot encode the image");
  }
  return std::move(file.bytes);
}

}  // namespace kvimage
