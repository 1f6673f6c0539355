// What a source offers, read through the parameters object.
#include "engine_source.h"
#include "twain_values.h"

namespace korvel::sdk {
namespace {

constexpr double kMmPerInch = 25.4;

// The depth list belongs to the current pixel type: each other type is sent
// and read back, then the first one is restored.
std::vector<ModeOffer> ModeOffers(TKVTwainParams& twain) {
  TKVIntegerList& types = twain.PixelType();
  const int32_t current = types.CurrentValue();
  std::vector<ModeOffer> offers;
  for (const ColorMode mode : {ColorMode::Color, ColorMode::Gray, ColorMode::Lineart}) {
    const int32_t type = PixelTypeOf(mode);
    if (types.IndexOf(type) < 0) continue;
    if (mode != ColorMode::Lineart && type != types.CurrentValue()) {
      types.SetCurrentValue(type);
      twain.Update();
    }
    offers.push_back(ModeOffer{mode, SampleDepths(twain.BitDepth(), mode)});
  }
  if (types.CurrentValue() != current) {
    types.SetCurrentValue(current);
    twain.Update();
  }
  return offers;
}

}  // namespace

SourceCapabilities ReadCapabilities(TKVTwainParams& twain) {
  SourceCapabilities caps;
  caps.XResolutions = OfferOf(twain.XResolution());
  caps.YResolutions = OfferOf(twain.YResolution());
  caps.Modes = ModeOffers(twain);
  caps.WidthMm = twain.PhysicalWidth() * kMmPerInch;
  caps.HeightMm = twain.PhysicalHeight() * kMmPerInch;
  caps.Duplex = twain.DuplexSupported();
  caps.Feeder = twain.IsCapabilitySupported(twain::CAP_FEEDERENABLED);
  return caps;
}

}  // namespace korvel::sdk
