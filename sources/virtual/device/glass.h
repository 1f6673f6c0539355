// An image file lying on the glass, with its own resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sources/virtual/device/chart.h"
#include "sources/virtual/device/fixed.h"
#include "sources/virtual/device/result.h"

namespace vscan {

class GlassImage {
 public:
  GlassImage(int32_t width, int32_t height, Fixed dpiX, Fixed dpiY, std::vector<Rgb16> pixels);

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  Fixed DpiX() const { return fDpiX; }
  Fixed DpiY() const { return fDpiY; }

  // Nearest image pixel at a position in 1/65536 inch from the image's top
  // left corner; white outside the image.
  Rgb16 At(int64_t x, int64_t y) const;
  // The image column or row that At takes for a position, -1 outside.
  int32_t ColumnAt(int64_t x) const;
  int32_t RowAt(int64_t y) const;
  const Rgb16* Row(int32_t row) const { return fPixels.data() + static_cast<size_t>(row) * fWidth; }

 private:
  int32_t fWidth;
  int32_t fHeight;
  Fixed fDpiX;
  Fixed fDpiY;
  std::vector<Rgb16> fPixels;
};

// Reads an 8-bit (palette or grey) or 24-bit uncompressed BMP, or a PNG of
// any kind (8-bit samples become v * 257). The resolution is the file's own
// (BMP pixels per metre, PNG pHYs) unless `dpi` is above 0; a file without
// one is taken at 300 dpi.
Result<std::shared_ptr<const GlassImage>> LoadGlassImage(const std::string& path, Fixed dpi);
// What LoadGlassImage would refuse short of the pixels themselves (a PNG is
// read up to its layout), for a listing that must not decode every image.
std::optional<std::string> CheckGlassImage(const std::string& path);

}  // namespace vscan
