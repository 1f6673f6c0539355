/*
 * Computes the image a scan should give, converts it to the form a destination stores, and
 * compares it with what was delivered. The ExpectedScan overloads that take single values fill a
 * ScanSetup and pass it to the first, which renders row by row. Both FirstDifference forms end in
 * one comparison that stops at the first mismatch and describes it in text.
 */
#include "sources/virtual/device/expect.h"

#include <cstdio>
#include <stdexcept>

namespace vscan {

namespace {

uint32_t BitsOf(DestFormat format) {
  switch (format) {
    case DestFormat::kv1g:
      return 1;
    case DestFormat::kv8g:
      return 8;
    case DestFormat::kv16g:
      return 16;
    case DestFormat::kv24RGB:
      return 24;
    case DestFormat::kv48RGB:
      return 48;
  }
  return 0;
}

// Rows end on a whole byte without further padding: 10 pixels of 1 bit take 2 bytes. The data
// starts as zeros, so unused bits are defined.
ExpectedImage Blank(int32_t width, int32_t height, uint32_t bitsPerPixel) {
  ExpectedImage image;
  image.width = width;
  image.height = height;
  image.bitsPerPixel = bitsPerPixel;
  image.rowBytes = static_cast<uint32_t>((int64_t{width} * bitsPerPixel + 7) / 8);
  image.data.assign(static_cast<size_t>(image.rowBytes) * height, 0);
  return image;
}

// The pixel's bits (1 bit) or bytes in hexadecimal.
std::string PixelText(const uint8_t* row, int32_t x, uint32_t bitsPerPixel) {
  // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
  if (bitsPerPixel == 1) return std::to_string(row[x / 8] >> (7 - x % 8) & 1);
  std::string text;
  const uint32_t bytes = bitsPerPixel / 8;
  for (uint32_t i = 0; i < bytes; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", row[x * bytes + i]);
    if (i > 0) text += ' ';
    text += hex;
  }
  return text;
}

bool SamePixel(const uint8_t* a, const uint8_t* b, int32_t x, uint32_t bitsPerPixel) {
  // XOR leaves a 1 where the bits differ, and the mask picks this pixel's bit; for x = 10 it is
  // 0x20. Unused bits at the end of a row are therefore not compared.
  if (bitsPerPixel == 1) return ((a[x / 8] ^ b[x / 8]) & (0x80 >> x % 8)) == 0;
  const uint32_t bytes = bitsPerPixel / 8;
  for (uint32_t i = 0; i < bytes; ++i) {
    if (a[x * bytes + i] != b[x * bytes + i]) return false;
  }
  return true;
}

}  // namespace

ExpectedImage ExpectedScan(const ScanSetup& setup) {
  // A setup that cannot be scanned is an error of the caller and throws, rather than giving an
  // empty image.
  if (auto problem = CheckSetup(setup)) throw std::invalid_argument(*problem);
  ExpectedImage image = Blank(ScanWidth(setup), ScanLength(setup), setup.bitsPerPixel);
  for (int32_t y = 0; y < image.height; ++y) {
    RenderRow(setup, y, 0, image.width,
              image.data.data() + static_cast<size_t>(y) * image.rowBytes);
  }
  return image;
}

ExpectedImage ExpectedScan(const ScanSource& source, const Frame& frame, Fixed xdpi, Fixed ydpi,
                           uint16_t pixelType, uint16_t bitsPerPixel) {
  ScanSetup setup;
  setup.source = source;
  setup.frame = frame;
  setup.xResolution = xdpi;
  setup.yResolution = ydpi;
  setup.pixelType = pixelType;
  setup.bitsPerPixel = bitsPerPixel;
  return ExpectedScan(setup);
}

ExpectedImage ExpectedScan(const DeviceProfile& profile, const Frame& frame, Fixed xdpi, Fixed ydpi,
                           uint16_t pixelType, uint16_t bitsPerPixel) {
  ScanSetup setup;
  setup.source = profile.SourceFor(false, 0, 0);
  setup.frame = frame;
  setup.xResolution = xdpi;
  setup.yResolution = ydpi;
  setup.pixelType = pixelType;
  setup.bitsPerPixel = bitsPerPixel;
  // The threshold comes from the profile here; the overload taking a ScanSource leaves it at the
  // ScanSetup's own default.
  setup.threshold = profile.defaultThreshold;
  return ExpectedScan(setup);
}

ExpectedImage ConvertForDestination(const ExpectedImage& image, DestFormat format) {
  // TWAIN's 24-bit order is red, green, blue; the destination's is the reverse.
  if (BitsOf(format) == image.bitsPerPixel && format != DestFormat::kv24RGB) return image;
  // What is left must become 24 bits from 8 or more. A 1-bit image, or a change of depth such as
  // 16 to 8 bits, throws.
  if (format != DestFormat::kv24RGB || image.bitsPerPixel == 1) {
    throw std::invalid_argument("the engine stores no such conversion");
  }
  ExpectedImage out = Blank(image.width, image.height, 24);
  const uint32_t step = image.bitsPerPixel / 8;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* src = image.Row(y);
    uint8_t* dst = out.data.data() + static_cast<size_t>(y) * out.rowBytes;
    for (int32_t x = 0; x < image.width; ++x, src += step, dst += 3) {
      switch (image.bitsPerPixel) {
        case 8:
          dst[0] = dst[1] = dst[2] = src[0];
          break;
        case 16:
          // Samples are little-endian, so the second byte is the high one; the low byte is dropped
          // without rounding.
          dst[0] = dst[1] = dst[2] = src[1];
          break;
        case 24:
          dst[0] = src[2];
          dst[1] = src[1];
          dst[2] = src[0];
          break;
        default:
          // 48 bits: the high bytes of red, green and blue are at 1, 3 and 5, so 34 12 78 56 bc 9a
          // is stored as 9a 56 12.
          dst[0] = src[5];
          dst[1] = src[3];
          dst[2] = src[1];
          break;
      }
    }
  }
  return out;
}

std::optional<std::string> FirstDifference(const ExpectedImage& expected, int32_t width,
                                           int32_t height, const RowAccess& rows) {
  // Compared first, because the loops below index both images with the same width and height.
  if (width != expected.width || height != expected.height) {
    return "size: expected " + std::to_string(expected.width) + " x " +
           std::to_string(expected.height) + ", got " + std::to_string(width) + " x " +
           std::to_string(height);
  }
  for (int32_t y = 0; y < height; ++y) {
    // The row is used only until the next call, so the callback may reuse one buffer. It must hold
    // pixels of the expected image's depth, which is not checked here.
    const uint8_t* got = rows(y);
    if (!got) return "row " + std::to_string(y) + ": missing";
    const uint8_t* want = expected.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      if (!SamePixel(want, got, x, expected.bitsPerPixel)) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
               PixelText(want, x, expected.bitsPerPixel) + ", got " +
               PixelText(got, x, expected.bitsPerPixel);
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> FirstDifference(const ExpectedImage& expected, const uint8_t* data,
                                           size_t bytesPerRow, int32_t width, int32_t height) {
  // Bytes between the end of one row's pixels and the start of the next are skipped, so padding
  // may hold anything.
  return FirstDifference(expected, width, height,
                         [&](int32_t y) { return data + static_cast<size_t>(y) * bytesPerRow; });
}

}  // namespace vscan
