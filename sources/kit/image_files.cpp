/*
 * Writes one page as a BMP, TIFF, PNG or JPEG file, the format picked by a TWFF code. Each writer
 * pulls the rows from the PageRows in rising order, one at a time, and asks Stopped after each
 * pull, before that row is used. A writer returns nothing on success and an error text otherwise.
 * PNG and JPEG are split in two: an outer function owns the file and the buffers, and an inner
 * body holds the jump point of the library and answers only true or false.
 */
#include "sources/kit/image_files.h"

#ifndef KORVEL_BMP_ONLY
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#endif

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "twain/protocol/twain_protocol.h"

namespace korvel::source {
namespace {

using namespace twain;

// A file written from the start; Close tells whether everything reached it.
class File {
 public:
  explicit File(const std::string& path) : fFile(std::fopen(path.c_str(), "wb")) {}
  // Closes the file on the early returns. The result of fclose is lost here, so a path that
  // reports success has to go through Close first.
  ~File() {
    if (fFile != nullptr) std::fclose(fFile);
  }
  // A copy would close the same FILE twice.
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  FILE* get() const { return fFile; }
  explicit operator bool() const { return fFile != nullptr; }
  // Call it once, on an open file. fclose writes out what stdio still buffers, so a full disk may
  // show only here.
  bool Close() {
    const bool ok = std::fclose(fFile) == 0;
    // The stream is gone even when fclose failed, so the destructor must not see it again.
    fFile = nullptr;
    return ok;
  }

 private:
  FILE* fFile;
};

std::string CannotCreate(const std::string& path) { return "cannot create " + path; }
std::string CannotWrite(const std::string& path) { return "cannot write " + path; }

std::string StoppedBefore(const std::string& path) {
  return "the rows stopped coming before " + path + " was written";
}

// Offsets are 64-bit because a BMP may reach 4 GiB, while the long of plain fseek has 32 bits on
// Windows.
bool SeekTo(FILE* file, uint64_t at) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<__int64>(at), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(at), SEEK_SET) == 0;
#endif
}

// Rows in bands of about this size, each written with one call.
constexpr size_t kBandBytes = 1u << 20;

// The rows come top-down and the file holds them bottom-up: each band of
// rows is turned over in memory and written at its own place, so the rows
// need not be kept until the last has come.
std::optional<std::string> WriteBmp(const PageRows& page, const std::string& path) {
  const DibWriter dib(page);
  // The 14 bytes are the BMP file header, which stands before the DIB.
  const size_t fileSize = 14 + dib.TotalBytes();
  // The header stores the size in 32 bits. The test comes before the file is opened, so a refused
  // page leaves an existing file as it was.
  if (fileSize > 0xFFFFFFFFu) return std::string("image too large for BMP");
  // The vector starts zeroed, which leaves the reserved bytes 6 to 9 of the file header at 0.
  std::vector<uint8_t> head(14 + dib.BitsOffset());
  head[0] = 'B';
  head[1] = 'M';
  const auto size32 = static_cast<uint32_t>(fileSize);
  const auto bitsOffset = static_cast<uint32_t>(14 + dib.BitsOffset());
  std::memcpy(head.data() + 2, &size32, 4);
  std::memcpy(head.data() + 10, &bitsOffset, 4);
  dib.Head(head.data() + 14);
  File file(path);
  if (!file) return CannotCreate(path);
  bool ok = std::fwrite(head.data(), 1, head.size(), file.get()) == head.size();
  const size_t stride = dib.Stride();
  // With a stride of 3000 a band has 1048576 / 3000 = 349 rows; a stride above 1 MiB still gives
  // one row.
  const int32_t bandRows = static_cast<int32_t>(std::max<size_t>(kBandBytes / stride, 1));
  std::vector<uint8_t> band(size_t(std::min(bandRows, page.rows)) * stride);
  for (int32_t top = 0; ok && top < page.rows; top += bandRows) {
    const int32_t rows = std::min(bandRows, page.rows - top);
    for (int32_t i = 0; i < rows; ++i) {
      // The first row of the band goes to its last slot: with 4 rows, i = 0 lands in slot 3 and i
      // = 3 in slot 0.
      dib.PageRow(top + i, band.data() + size_t(rows - 1 - i) * stride);
      if (page.Stopped()) return StoppedBefore(path);
    }
    // The bytes of the rows still to come lie before this band. With 10 rows in bands of 4, the
    // bands start 6, 2 and 0 strides after the head.
    const uint64_t at = head.size() + size_t(page.rows - top - rows) * stride;
    const size_t bytes = size_t(rows) * stride;
    ok = SeekTo(file.get(), at) && std::fwrite(band.data(), 1, bytes, file.get()) == bytes;
  }
  // Close stands first so that it runs even when a write has already failed.
  if (!file.Close() || !ok) return CannotWrite(path);
  return std::nullopt;
}

#ifndef KORVEL_BMP_ONLY
// A palette page without exactly 256 colours does not count as one; with one sample per pixel it
// is then written as grey. The size test also keeps the loops over 256 entries in range.
bool IsPalette(const PageRows& page) {
  return page.shape.pixelType == TWPT_PALETTE && page.palette.size() == 256;
}

constexpr uint32_t kTiffStripBytes = 256u << 10;

std::optional<std::string> WriteTiff(const PageRows& page, const std::string& path) {
  // The deleter closes the TIFF on each return below.
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "w"), &TIFFClose);
  if (!tif) return CannotCreate(path);
  const PageShape& s = page.shape;
  TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(s.width));
  TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.rows));
  TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(s.depth));
  TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(s.samples));
  TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC,
               s.samples == 3    ? PHOTOMETRIC_RGB
               : IsPalette(page) ? PHOTOMETRIC_PALETTE
                                 : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  // Strips of about kTiffStripBytes: each is one write, where libtiff's
  // default of 8 KiB made a seek and a write of every row of a scan.
  const uint32_t stripRows =
      std::max<uint32_t>(kTiffStripBytes / std::max<uint32_t>(s.packedBytes, 1), 1);
  // Rows of 2550 bytes give 262144 / 2550 = 102 rows a strip. A row longer than the strip size
  // gets a strip of its own.
  TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif.get(), stripRows));
  if (page.dpiX > 0 && page.dpiY > 0) {
    TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, static_cast<float>(page.dpiX));
    TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, static_cast<float>(page.dpiY));
  }
  if (IsPalette(page)) {
    std::vector<uint16_t> map(3 * 256);
    for (size_t i = 0; i < 256; ++i) {
      // Multiplying by 257 stretches 8 bits over the full 16: 255 becomes 65535 and 128 becomes
      // 32896. The map holds all reds, then all greens, then all blues.
      map[i] = static_cast<uint16_t>(page.palette[i].red * 257);
      map[256 + i] = static_cast<uint16_t>(page.palette[i].green * 257);
      map[512 + i] = static_cast<uint16_t>(page.palette[i].blue * 257);
    }
    TIFFSetField(tif.get(), TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
  }
  // 16-bit samples are in host order, as TIFF readers take them.
  std::vector<uint8_t> row(s.packedBytes);
  for (int32_t y = 0; y < page.rows; ++y) {
    page.row(y, ChannelOrder::rgb, row.data());
    if (page.Stopped()) return StoppedBefore(path);
    if (TIFFWriteScanline(tif.get(), row.data(), static_cast<uint32_t>(y), 0) != 1) {
      return CannotWrite(path);
    }
  }
  // Writes the last strip and the directory. It is called here because TIFFClose returns nothing,
  // so a failure there would go unseen.
  if (TIFFWriteDirectory(tif.get()) != 1) return CannotWrite(path);
  return std::nullopt;
}

// libpng requires that its error handler does not return; the jump leads back to the setjmp in
// PngBody.
void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

int PngColourType(const PageRows& page) {
  if (page.shape.samples == 3) return PNG_COLOR_TYPE_RGB;
  return IsPalette(page) ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY;
}

// libpng and libjpeg report errors by a long jump: the functions that set the
// jump point hold no object with a destructor, and say only whether all went
// well (false also when the rows stopped). `row` and `palette` are the
// scratch of one row and 256 colours.
bool PngBody(FILE* file, const PageRows& page, uint8_t* row, png_color* palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Covers a failure of either create call; png_destroy_write_struct accepts a null png.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Errors from the libpng calls below come back here. Both pointers are set before the jump point
  // and not changed between it and a jump, so their values still hold.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const PageShape& s = page.shape;
  png_init_io(png, file);
  const int colourType = PngColourType(page);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(page.rows),
               s.depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    for (size_t i = 0; i < 256; ++i) {
      palette[i] = png_color{page.palette[i].red, page.palette[i].green, page.palette[i].blue};
    }
    png_set_PLTE(png, info, palette, 256);
  }
  if (page.dpiX > 0 && page.dpiY > 0) {
    png_set_pHYs(png, info, static_cast<png_uint_32>(PelsPerMetre(page.dpiX)),
                 static_cast<png_uint_32>(PelsPerMetre(page.dpiY)), PNG_RESOLUTION_METER);
  }
  // Writes the header chunks, so size, palette and resolution must be set by now. The byte swap
  // has to follow, since libpng knows the bit depth for it only from here on.
  png_write_info(png, info);
  // PNG keeps 16-bit samples big-endian; the rows hold them in host order.
  if (s.depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  for (int32_t y = 0; y < page.rows; ++y) {
    page.row(y, ChannelOrder::rgb, row);
    if (page.Stopped()) {
      png_destroy_write_struct(&png, &info);
      return false;
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::optional<std::string> WritePng(const PageRows& page, const std::string& path) {
  File file(path);
  if (!file) return CannotCreate(path);
  std::vector<uint8_t> row(page.shape.packedBytes);
  std::vector<png_color> palette(256);
  // Close runs only when the body succeeded; otherwise the destructor of File closes. The body
  // does not say why it failed, so Stopped tells the two causes apart.
  if (!PngBody(file.get(), page, row.data(), palette.data()) || !file.Close()) {
    return page.Stopped() ? StoppedBefore(path) : CannotWrite(path);
  }
  return std::nullopt;
}

// Decides both the components JpegBody declares and the size of the scratch row in WriteJpeg,
// which must agree.
bool JpegInColour(const PageRows& page) { return page.shape.samples == 3 || IsPalette(page); }

// A row of 8-bit samples for JPEG: 1 bit spread to 0 and 255, 16 bits cut to
// the high byte, palette indices as their colours; 8-bit rows as they are.
const uint8_t* EightBitRow(const PageRows& page, const uint8_t* row, uint8_t* out) {
  const PageShape& s = page.shape;
  const size_t samples = size_t(s.width) * s.samples;
  if (IsPalette(page)) {
    for (int32_t x = 0; x < s.width; ++x) {
      const PaletteColour& c = page.palette[row[x]];
      out[3 * x] = c.red;
      out[3 * x + 1] = c.green;
      out[3 * x + 2] = c.blue;
    }
  } else if (s.depth == 1) {
    // The leftmost pixel is the highest bit: a byte of 0xA0 becomes 255, 0, 255 and then five
    // zeros.
    for (size_t i = 0; i < samples; ++i) out[i] = (row[i / 8] >> (7 - i % 8)) & 1 ? 255 : 0;
  } else if (s.depth == 16) {
    for (size_t i = 0; i < samples; ++i) {
      uint16_t sample;
      std::memcpy(&sample, row + 2 * i, 2);
      // The low byte is dropped without rounding: 0x12FF becomes 0x12.
      out[i] = static_cast<uint8_t>(sample >> 8);
    }
  } else {
    // The scratch row stays untouched here, so the caller must use the returned pointer.
    return row;
  }
  return out;
}

// The manager must stay the first member: OnJpegError casts the pointer to it back to the whole
// struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process.
void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// `row` holds one row of the page, `scratch` one row of 8-bit samples.
bool JpegBody(FILE* file, const PageRows& page, uint8_t* row, uint8_t* scratch) {
  jpeg_compress_struct jpeg{};
  JpegError error{};
  jpeg.err = jpeg_std_error(&error.manager);
  // Set after jpeg_std_error, which fills in the default handlers and would overwrite this one.
  error.manager.error_exit = &OnJpegError;
  // Stands before jpeg_create_compress, which can itself report an error. The zeroed struct lets
  // jpeg_destroy_compress run even then.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&jpeg);
    return false;
  }
  const bool colour = JpegInColour(page);
  jpeg_create_compress(&jpeg);
  jpeg_stdio_dest(&jpeg, file);
  jpeg.image_width = static_cast<JDIMENSION>(page.shape.width);
  jpeg.image_height = static_cast<JDIMENSION>(page.rows);
  jpeg.input_components = colour ? 3 : 1;
  jpeg.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  // Needs the colour space set above, and resets the density, so the resolution has to come after
  // it.
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, 90, TRUE);
  if (page.dpiX > 0 && page.dpiY > 0) {
    // Unit 1 is dots per inch. Adding 0.5 rounds to the nearest whole number: 299.7 becomes 300.
    jpeg.density_unit = 1;
    jpeg.X_density = static_cast<UINT16>(page.dpiX + 0.5);
    jpeg.Y_density = static_cast<UINT16>(page.dpiY + 0.5);
  }
  jpeg_start_compress(&jpeg, TRUE);
  for (int32_t y = 0; y < page.rows; ++y) {
    page.row(y, ChannelOrder::rgb, row);
    if (page.Stopped()) {
      jpeg_destroy_compress(&jpeg);
      return false;
    }
    // libjpeg takes rows through a non-const pointer but only reads them when compressing.
    auto line = const_cast<JSAMPROW>(EightBitRow(page, row, scratch));
    jpeg_write_scanlines(&jpeg, &line, 1);
  }
  // Flushes the last data to the file, and fails unless all the rows declared in image_height were
  // written.
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  return true;
}

std::optional<std::string> WriteJpeg(const PageRows& page, const std::string& path) {
  File file(path);
  if (!file) return CannotCreate(path);
  std::vector<uint8_t> row(page.shape.packedBytes);
  std::vector<uint8_t> scratch(size_t(page.shape.width) * (JpegInColour(page) ? 3 : 1));
  if (!JpegBody(file.get(), page, row.data(), scratch.data()) || !file.Close()) {
    return page.Stopped() ? StoppedBefore(path) : CannotWrite(path);
  }
  return std::nullopt;
}
#endif

}  // namespace

std::optional<std::string> WriteImageFile(const PageRows& page, uint16_t twff,
                                          const std::string& path) {
  switch (twff) {
    case TWFF_BMP:
      return WriteBmp(page, path);
#ifdef KORVEL_BMP_ONLY
    case TWFF_TIFF:
    case TWFF_PNG:
    case TWFF_JFIF:
      return std::string("only BMP files are written by this build");
#else
    case TWFF_TIFF:
      return WriteTiff(page, path);
    case TWFF_PNG:
      return WritePng(page, path);
    case TWFF_JFIF:
      return WriteJpeg(page, path);
#endif
    default:
      // An unknown code is answered with a text like any other failure, before a file is created.
      return "unsupported file format " + std::to_string(twff);
  }
}

}  // namespace korvel::source
