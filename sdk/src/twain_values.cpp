/*
 * Translates between the API's colour modes, depths and resolutions and the numbers in a source's
 * TWAIN lists. A source may list colour depths per pixel or per sample; CountsPerPixel tells which
 * from the list itself. SampleDepths and BitDepthValue both ask it, so they must be given the same
 * list and mode for a depth to find its way back to the source's number.
 */
#include "twain_values.h"

#include <algorithm>

namespace korvel::sdk {
namespace {

constexpr int32_t kBlackWhite = 0;
constexpr int32_t kGray = 1;
constexpr int32_t kRgb = 2;

// RGB depths of 24 and 48 count every sample of a pixel.
bool CountsPerPixel(const TKVIntegerList& depths) {
  for (int32_t i = 0; i < depths.Count(); ++i) {
    if (depths.Items(i) == 24 || depths.Items(i) == 48) return true;
  }
  return false;
}

}  // namespace

int32_t PixelTypeOf(ColorMode mode) {
  switch (mode) {
    case ColorMode::Lineart:
      return kBlackWhite;
    case ColorMode::Gray:
      return kGray;
    case ColorMode::Color:
      break;
  }
  return kRgb;
}

std::optional<ColorMode> ModeOfPixelType(int32_t type) {
  switch (type) {
    case kBlackWhite:
      return ColorMode::Lineart;
    case kGray:
      return ColorMode::Gray;
    case kRgb:
      return ColorMode::Color;
    default:
      return std::nullopt;
  }
}

std::vector<int> SampleDepths(const TKVIntegerList& depths, ColorMode mode) {
  if (mode == ColorMode::Lineart) return {1};
  // In colour {24, 48} gives 8 and 16, while {8, 16} stays as it is. In a mixed {8, 24} the 8
  // becomes 2 and is dropped below, leaving 8 from the 24.
  const int divisor = mode == ColorMode::Color && CountsPerPixel(depths) ? 3 : 1;
  std::vector<int> result;
  for (int32_t i = 0; i < depths.Count(); ++i) {
    const int depth = depths.Items(i) / divisor;
    if ((depth == 8 || depth == 16) &&
        std::find(result.begin(), result.end(), depth) == result.end())
      result.push_back(depth);
  }
  // A source that lists no depth gives its usual one.
  if (result.empty()) result.push_back(8);
  std::sort(result.begin(), result.end());
  return result;
}

int32_t BitDepthValue(const TKVIntegerList& depths, ColorMode mode, int depth) {
  // A depth of 16 becomes 48 here when the list holds 24 or 48.
  if (mode == ColorMode::Color && CountsPerPixel(depths)) return depth * 3;
  return depth;
}

ResolutionOffer OfferOf(const TKVDoubleList& list) {
  ResolutionOffer offer;
  if (list.HasRange()) {
    offer.Range = ValueRange{list.RangeMin(), list.RangeMax(), list.RangeStep()};
    return offer;
  }
  for (int32_t i = 0; i < list.Count(); ++i) offer.Values.push_back(list.Items(i));
  return offer;
}

}  // namespace korvel::sdk
