/*
 * Builds the packed top-down images that tests compare, either zero-filled to a given size or from
 * a bitmap in memory. A bitmap's bottom-up rows are copied out in reverse and brought to RGB order
 * with 0 as black. One too short for its own header's sizes gives an empty image.
 */
#include "packed_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace korvel::test {
namespace {

// Copies the bytes because a field may lie at an address not aligned for T.
template <class T>
T Load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

Image SizedImage(int32_t width, int32_t height, int32_t bitsPerPixel) {
  Image image;
  image.width = width;
  image.height = height;
  image.bitsPerPixel = bitsPerPixel;
  image.rowBytes = (static_cast<uint32_t>(width) * bitsPerPixel + 7) / 8;
  image.data.resize(size_t{image.rowBytes} * height);
  return image;
}

Image FromDib(const uint8_t* dib, size_t size) {
  if (size < 40) return {};
  const int32_t width = Load<int32_t>(dib + 4);
  const int32_t height = Load<int32_t>(dib + 8);
  const uint16_t bits = Load<uint16_t>(dib + 14);
  const uint32_t used = Load<uint32_t>(dib + 32);
  // A count of 0 in the header means the full table, 2 to the power of bits.
  const uint32_t colours = bits <= 8 ? (used != 0 ? used : 1u << bits) : 0;
  const uint8_t* table = dib + 40;
  const uint8_t* pixels = table + 4 * colours;
  // Rows end on four bytes: 5 pixels of 24 bits fill 15 bytes and take 16.
  const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
  EXPECT_LE(40 + 4 * colours + stride * height, size);
  if (40 + 4 * colours + stride * height > size) return {};
  Image image = SizedImage(width, height, bits);
  // A first table entry of white means that 0 bits are white.
  const bool invert = bits == 1 && table[0] == 0xFF;
  const size_t sample = bits == 48 ? 2 : 1;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = pixels + stride * size_t(height - 1 - y);
    uint8_t* to = image.data.data() + size_t{image.rowBytes} * y;
    std::memcpy(to, from, image.rowBytes);
    if (invert) {
      for (uint32_t i = 0; i < image.rowBytes; ++i) to[i] = static_cast<uint8_t>(~to[i]);
    }
    if (bits == 24 || bits == 48) {
      for (int32_t x = 0; x < width; ++x) {
        uint8_t* px = to + size_t(x) * 3 * sample;
        // Swaps blue and red; at 48 bits, bytes 0 and 1 change places with 4 and 5.
        for (size_t b = 0; b < sample; ++b) std::swap(px[b], px[2 * sample + b]);
      }
    }
  }
  return image;
}

}  // namespace korvel::test
