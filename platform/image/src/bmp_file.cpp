#include <cstdio>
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
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The file, read where asked; consecutive reads go on without a seek.
class TBmpFile {
 public:
  explicit TBmpFile(const std::string& path) : fPath(path), fFile(std::fopen(path.c_str(), "rb")) {
    if (fFile == nullptr) throw EKVImageError("Cannot open image file \"" + path + "\"");
  }
  ~TBmpFile() { std::fclose(fFile); }
  TBmpFile(const TBmpFile&) = delete;
  TBmpFile& operator=(const TBmpFile&) = delete;

  uint64_t Size() {
    if (fseeko(fFile, 0, SEEK_END) != 0) Unreadable();
    const off_t size = ftello(fFile);
    if (size < 0) Unreadable();
    fPosition = UINT64_MAX;
    return static_cast<uint64_t>(size);
  }

  void Read(uint64_t offset, uint8_t* to, size_t bytes) {
    if (offset != fPosition && fseeko(fFile, static_cast<off_t>(offset), SEEK_SET) != 0) {
      Unreadable();
    }
    fPosition = UINT64_MAX;
    if (std::fread(to, 1, bytes, fFile) != bytes) Unreadable();
    fPosition = offset + bytes;
  }

 private:
  [[noreturn]] void Unreadable() const {
    throw EKVImageError("Cannot read image file \"" + fPath + "\"");
  }

  std::string fPath;
  std::FILE* fFile;
  uint64_t fPosition = 0;
};

}  // namespace

TFileImage ReadBMP(const std::string& path) {
  TBmpFile file(path);
  const uint64_t size = file.Size();
  if (size > kMaxFileSize) throw EKVImageError("Invalid BMP file: file too large");
  if (size < kFileHeaderSize) throw EKVImageError("Invalid BMP file: no file header");
  uint8_t header[kFileHeaderSize];
  file.Read(0, header, sizeof header);
  uint32_t bitsOffset = LE32(header + 10);
  if (bitsOffset < kFileHeaderSize)
    throw EKVImageError("Invalid BMP file: pixel data offset " + std::to_string(bitsOffset));

  TFileImage image;
  TDIBInfo info = ReadDIB(
      size - kFileHeaderSize, bitsOffset - kFileHeaderSize, TDIBTarget::keepDepth,
      [&file](uint64_t offset, uint8_t* to, size_t bytes) {
        file.Read(kFileHeaderSize + offset, to, bytes);
      },
      image.bitmap);
  image.dpiX = info.dpiX;
  image.dpiY = info.dpiY;
  // Grey and bilevel images keep their samples; only a true palette is one.
  bool palette = info.bitCount <= 8 && image.bitmap.PixelFormat() == kv24RGB;
  if (palette) image.colorMap = info.palette;
  switch (image.bitmap.PixelFormat()) {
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
