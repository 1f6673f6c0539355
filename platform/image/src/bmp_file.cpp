/*
 * Loads a BMP file by reading its 14-byte file header and leaving the rest to ReadDIB, which
 * fetches bytes through a callback as it needs them. TBmpFile serves those reads and tracks the
 * stream position between them. Afterwards the sample layout to report is worked out from the
 * format ReadDIB gave the image.
 */
#include <fstream>
#include <string>

#include "dib_decode.h"
#include "file_readers.h"
#include "image/image_error.h"

namespace kvimage {
namespace {

constexpr size_t kFileHeaderSize = 14;
// Larger files are refused rather than read.
constexpr uint64_t kMaxFileSize = uint64_t{1} << 32;

uint32_t LE32(const uint8_t* p) {
  // Puts the low byte first whatever the machine's byte order: 36 04 00 00 gives 0x436, or 1078.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The file, read where asked; consecutive reads go on without a seek.
class TBmpFile {
 public:
  explicit TBmpFile(const std::string& path) : fPath(path), fFile(path, std::ios::binary) {
    if (!fFile) throw EKVImageError("Cannot open image file \"" + path + "\"");
  }

  uint64_t Size() {
    fFile.seekg(0, std::ios::end);
    const std::streamoff size = fFile.tellg();
    if (!fFile || size < 0) Unreadable();
    // The stream now stands at the end; UINT64_MAX matches no real offset and makes the next Read
    // seek.
    fPosition = UINT64_MAX;
    return static_cast<uint64_t>(size);
  }

  void Read(uint64_t offset, uint8_t* to, size_t bytes) {
    if (offset != fPosition) fFile.seekg(static_cast<std::streamoff>(offset));
    // The position counts as unknown until the read succeeds, as a short read stops somewhere in
    // between.
    fPosition = UINT64_MAX;
    if (!fFile.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(bytes))) {
      Unreadable();
    }
    fPosition = offset + bytes;
  }

 private:
  [[noreturn]] void Unreadable() const {
    throw EKVImageError("Cannot read image file \"" + fPath + "\"");
  }

  std::string fPath;
  std::ifstream fFile;
  uint64_t fPosition = 0;
};

}  // namespace

TFileInfo ReadBMP(const std::string& path, TKVBitmap& out) {
  TBmpFile file(path);
  const uint64_t size = file.Size();
  if (size > kMaxFileSize) throw EKVImageError("Invalid BMP file: file too large");
  // Also keeps the unsigned size - kFileHeaderSize below from wrapping round.
  if (size < kFileHeaderSize) throw EKVImageError("Invalid BMP file: no file header");
  uint8_t header[kFileHeaderSize];
  file.Read(0, header, sizeof header);
  uint32_t bitsOffset = LE32(header + 10);
  if (bitsOffset < kFileHeaderSize)
    throw EKVImageError("Invalid BMP file: pixel data offset " + std::to_string(bitsOffset));

  TFileInfo image;
  // ReadDIB counts offsets from the end of the file header: a pixel offset of 54 is passed as 40,
  // and the callback adds the 14 back.
  TDIBInfo info = ReadDIB(
      size - kFileHeaderSize, bitsOffset - kFileHeaderSize, TDIBTarget::keepDepth,
      [&file](uint64_t offset, uint8_t* to, size_t bytes) {
        file.Read(kFileHeaderSize + offset, to, bytes);
      },
      out);
  image.dpiX = info.dpiX;
  image.dpiY = info.dpiY;
  // Grey and bilevel images keep their samples; only a true palette is one.
  bool palette = info.bitCount <= 8 && out.PixelFormat() == kv24RGB;
  if (palette) image.colorMap = info.palette;
  switch (out.PixelFormat()) {
    case kv16g:
      image.bitsPerSample = 16;
      image.samplesPerPixel = 1;
      break;
    case kv48RGB:
      image.bitsPerSample = 16;
      image.samplesPerPixel = 3;
      break;
    case kv24RGB:
      image.bitsPerSample = palette ? info.bitCount : 8;
      image.samplesPerPixel = palette ? 1 : 3;
      break;
    default:
      image.bitsPerSample = info.bitCount;
      image.samplesPerPixel = 1;
  }
  return image;
}

}  // namespace kvimage
