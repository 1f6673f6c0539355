// Expected pixels of a scan, for the tests of every layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sources/virtual/device/profile.h"
#include "sources/virtual/device/scan.h"

namespace vscan {

// An image with rows top-down, each `rowBytes` long without padding.
struct ExpectedImage {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t rowBytes = 0;
  std::vector<uint8_t> data;

  const uint8_t* Row(int32_t y) const { return data.data() + static_cast<size_t>(y) * rowBytes; }
};

// The scan in TWAIN chunky layout (RenderRow of every row).
ExpectedImage ExpectedScan(const ScanSetup& setup);
// A scan of a profile's flatbed (glass image or chart), or of a feeder page.
ExpectedImage ExpectedScan(const DeviceProfile& profile, const Frame& frame, Fixed xdpi, Fixed ydpi,
                           uint16_t pixelType, uint16_t bitsPerPixel);
ExpectedImage ExpectedScan(const ScanSource& source, const Frame& frame, Fixed xdpi, Fixed ydpi,
                           uint16_t pixelType, uint16_t bitsPerPixel);

// The engine's destination pixel formats of a buffered transfer.
enum class DestFormat { kv1g, kv8g, kv16g, kv24RGB, kv48RGB };

// What the engine's buffered transfer stores for a chunky TWAIN image:
// kv1g/kv8g/kv16g/kv48RGB unchanged, kv24RGB as B, G, R (of the high bytes
// for 48 bits, grey repeated for 8 and 16 bits), also from a 24-bit scan.
ExpectedImage ConvertForDestination(const ExpectedImage& image, DestFormat format);

// Row y of a delivered image, or nullptr when it has none.
using RowAccess = std::function<const uint8_t*(int32_t y)>;

// The first differing pixel as "pixel (x, y): expected ..., got ...", a size
// mismatch as "size: expected W x H, got ...", or nothing when equal.
std::optional<std::string> FirstDifference(const ExpectedImage& expected, int32_t width,
                                           int32_t height, const RowAccess& rows);
// Same for a buffer of rows `bytesPerRow` apart.
std::optional<std::string> FirstDifference(const ExpectedImage& expected, const uint8_t* data,
                                           size_t bytesPerRow, int32_t width, int32_t height);

}  // namespace vscan
