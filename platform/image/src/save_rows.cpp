/*
 * Turns bitmap scanlines into the plain sample rows that image files hold: no padding beyond the
 * last byte, colours as red, green, blue, and words in the byte order asked for. PackedRow keeps
 * the depth, while EightBitRow reduces it to bytes. Both resize the caller's vector, so one buffer
 * can serve a whole image.
 */
#include "save_rows.h"

#include <bit>

#include "pixel_access.h"

namespace kvimage {

namespace {

// On a little-endian machine 0x1234 becomes 0x3412, so that storing it puts 0x12 first.
uint16_t InOrder(uint16_t v, TWordOrder order) {
  if (order == TWordOrder::bigEndian && std::endian::native == std::endian::little) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
  }
  return v;
}

// Rounds up to whole bytes: 10 pixels of 1 bit take 2 bytes.
size_t PackedRowBytes(const TKVBitmap& bitmap) {
  const TSampleLayout layout = SampleLayoutOf(bitmap.PixelFormat());
  const auto bits = static_cast<size_t>(bitmap.Width()) * layout.samples * layout.bits;
  return (bits + 7) / 8;
}

}  // namespace

TSampleLayout SampleLayoutOf(TKVPixelFormat format) {
  switch (format) {
    case kv1g:
      return {1, 1};
    case kv8g:
      return {1, 8};
    case kv16g:
      return {1, 16};
    case kv24RGB:
      return {3, 8};
    case kv48RGB:
      return {3, 16};
    case kvNone:
      break;
  }
  return {};
}

void PackedRow(const TKVBitmap& bitmap, int32_t y, TWordOrder order, std::vector<uint8_t>& out) {
  const uint8_t* row = bitmap.Scanline(y);
  const int32_t width = bitmap.Width();
  out.resize(PackedRowBytes(bitmap));
  switch (bitmap.PixelFormat()) {
    case kv1g:
    case kv8g:
      // Single bytes and packed bits have no word order, so the row is copied as it lies, less its
      // padding.
      std::memcpy(out.data(), row, out.size());
      break;
    case kv16g:
    case kv48RGB: {
      const size_t words = out.size() / 2;
      for (size_t i = 0; i < words; ++i)
        StoreWord(&out[2 * i], InOrder(LoadWord(row + 2 * i), order));
      break;
    }
    case kv24RGB:
      for (int32_t x = 0; x < width; ++x) {
        out[3 * x] = row[3 * x + 2];
        out[3 * x + 1] = row[3 * x + 1];
        out[3 * x + 2] = row[3 * x];
      }
      break;
    case kvNone:
      break;
  }
}

// 1-bit pixels come out as 0 or 255, and 16-bit samples keep their high byte.
void EightBitRow(const TKVBitmap& bitmap, int32_t y, std::vector<uint8_t>& out) {
  const uint8_t* row = bitmap.Scanline(y);
  const TKVPixelFormat format = bitmap.PixelFormat();
  const int32_t samples = SampleLayoutOf(format).samples;
  out.resize(static_cast<size_t>(bitmap.Width()) * samples);
  for (int32_t x = 0; x < bitmap.Width(); ++x) {
    const TKVRGB c = Narrow(ReadPixel(row, format, x));
    if (samples == 1) {
      // A grey pixel reads with three equal samples, so one of them is enough.
      out[x] = c.r;
    } else {
      out[3 * x] = c.r;
      out[3 * x + 1] = c.g;
      out[3 * x + 2] = c.b;
    }
  }
}

}  // namespace kvimage
