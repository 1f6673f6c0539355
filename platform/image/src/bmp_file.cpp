#include <fstream>
#include <vector>

#include "dib_decode.h"
#include "file_readers.h"
#include "image/image_error.h"

namespace kvimage {
namespace {

constexpr size_t kFileHeaderSize = 14;
// Larger files are refused rather than read into memory.
constexpr std::streamoff kMaxFileSize = std::streamoff{1} << 32;

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) throw EKVImageError("Cannot open image file \"" + path + "\"");
  std::streamoff size = file.tellg();
  if (size < 0 || size > kMaxFileSize) throw EKVImageError("Invalid BMP file: file too large");
  std::vector<uint8_t> data(static_cast<size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(data.data()), size))
    throw EKVImageError("Cannot read image file \"" + path + "\"");
  return data;
}

}  // namespace

TFileImage ReadBMP(const std::string& path) {
  std::vector<uint8_t> data = ReadWholeFile(path);
  if (data.size() < kFileHeaderSize) throw EKVImageError("Invalid BMP file: no file header");
  uint32_t bitsOffset = uint32_t{data[10]} | uint32_t{data[11]} << 8 | uint32_t{data[12]} << 16 |
                        uint32_t{data[13]} << 24;
  if (bitsOffset < kFileHeaderSize)
    throw EKVImageError("Invalid BMP file: pixel data offset " + std::to_string(bitsOffset));

  TFileImage image;
  TDIBInfo info = DecodeDIB(data.data() + kFileHeaderSize, data.size() - kFileHeaderSize,
                            bitsOffset - kFileHeaderSize, TDIBTarget::keepDepth, image.bitmap);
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
