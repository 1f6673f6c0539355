// Reading and writing single pixels of any format through 16-bit samples.
#pragma once

#include <cstdint>
#include <cstring>

#include "image/bitmap.h"

namespace kvimage {

struct TRGB16 {
  uint16_t r = 0;
  uint16_t g = 0;
  uint16_t b = 0;
};

// Multiplying by 257 repeats the byte, 0x12 becoming 0x1212, so 255 reaches the full 65535 and
// HighByte gives the original back exactly.
inline uint16_t Widen(uint8_t v) { return static_cast<uint16_t>(v * 257); }
inline uint8_t HighByte(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
// The weights add up to 1000, so a grey pixel keeps its value. The largest sum, 65535 * 1000 +
// 500, fits in 32 bits.
inline uint16_t Luma(const TRGB16& c) {
  return static_cast<uint16_t>((c.r * 299u + c.g * 587u + c.b * 114u + 500u) / 1000u);
}
inline TRGB16 Widen(const TKVRGB& c) { return {Widen(c.r), Widen(c.g), Widen(c.b)}; }
inline TKVRGB Narrow(const TRGB16& c) { return {HighByte(c.r), HighByte(c.g), HighByte(c.b)}; }

// Copying the bytes works at odd addresses too; the word is taken in the machine's byte order.
inline uint16_t LoadWord(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void StoreWord(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }

// 24-bit pixels lie in memory as blue, green, red, but 48-bit ones as red, green, blue. kvNone
// reads as black.
inline TRGB16 ReadPixel(const uint8_t* row, TKVPixelFormat format, int32_t x) {
  switch (format) {
    case kv1g: {
      // The leftmost pixel is the top bit: x = 10 is in byte 1 under mask 0x20.
      uint16_t v = (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFF : 0;
      return {v, v, v};
    }
    case kv8g: {
      uint16_t v = Widen(row[x]);
      return {v, v, v};
    }
    case kv16g: {
      uint16_t v = LoadWord(row + 2 * x);
      return {v, v, v};
    }
    case kv24RGB: {
      const uint8_t* p = row + 3 * x;
      return {Widen(p[2]), Widen(p[1]), Widen(p[0])};
    }
    case kv48RGB: {
      const uint8_t* p = row + 6 * x;
      return {LoadWord(p), LoadWord(p + 2), LoadWord(p + 4)};
    }
    case kvNone:
      break;
  }
  return {};
}

// Grey formats store the luma of the colour, and 8-bit formats drop the low byte without rounding.
inline void WritePixel(uint8_t* row, TKVPixelFormat format, int32_t x, const TRGB16& c) {
  switch (format) {
    case kv1g: {
      uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
      // The upper half of the range sets the bit; the other seven pixels in the byte stay as they
      // are.
      if (Luma(c) >= 0x8000)
        row[x >> 3] |= mask;
      else
        row[x >> 3] &= static_cast<uint8_t>(~mask);
      break;
    }
    case kv8g:
      row[x] = HighByte(Luma(c));
      break;
    case kv16g:
      StoreWord(row + 2 * x, Luma(c));
      break;
    case kv24RGB: {
      uint8_t* p = row + 3 * x;
      p[0] = HighByte(c.b);
      p[1] = HighByte(c.g);
      p[2] = HighByte(c.r);
      break;
    }
    case kv48RGB: {
      uint8_t* p = row + 6 * x;
      StoreWord(p, c.r);
      StoreWord(p + 2, c.g);
      StoreWord(p + 4, c.b);
      break;
    }
    case kvNone:
      break;
  }
}

}  // namespace kvimage
