// An image as a test reads it back from a source: packed rows top-down,
// 1 bit with 0 as black, 16-bit samples in host order, colour as R, G, B.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel::test {

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  uint32_t rowBytes = 0;  // packed
  std::vector<uint8_t> data;
};

// Zero-filled rows of that size.
Image SizedImage(int32_t width, int32_t height, int32_t bitsPerPixel);

// A packed bottom-up DIB as it came from a native transfer or a BMP file;
// an empty image (and a test failure) when it is shorter than it claims.
Image FromDib(const uint8_t* dib, size_t size);

}  // namespace korvel::test
