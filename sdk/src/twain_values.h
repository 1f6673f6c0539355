// The TWAIN numbers behind the API's options, in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/value_lists.h"
#include "korvel/options.h"
#include "korvel/sources.h"

namespace korvel::sdk {

// ICAP_PIXELTYPE of a mode, and back (nothing for palette and the like).
int32_t PixelTypeOf(ColorMode mode);
std::optional<ColorMode> ModeOfPixelType(int32_t type);

// Depths in bits per sample from an ICAP_BITDEPTH list of the pixel type,
// whether the source counts colour depths per pixel (24, 48) or per sample.
std::vector<int> SampleDepths(const TKVIntegerList& depths, ColorMode mode);
// The ICAP_BITDEPTH value for a depth in bits per sample.
int32_t BitDepthValue(const TKVIntegerList& depths, ColorMode mode, int depth);

// A resolution list as the API shows it.
ResolutionOffer OfferOf(const TKVDoubleList& list);

}  // namespace korvel::sdk
