/*
 * Derives a connection's starting values from the device profile and gives the area of the paper
 * source in use. Values that Initial does not assign keep the defaults of the struct.
 */
#include "sources/virtual/settings.h"

#include <algorithm>

#include "twain/protocol/twain_protocol.h"
#include "win/files.h"

namespace vscan {
namespace {

// An empty list sets no restriction. With {2, 4} offered, a wanted 4 is kept, but a wanted 0
// becomes 2.
uint16_t FirstOr(const std::vector<uint16_t>& offered, uint16_t wanted) {
  if (offered.empty() || std::ranges::find(offered, wanted) != offered.end()) return wanted;
  return offered.front();
}

std::string DefaultTransferFile() {
  char folder[MAX_PATH] = {};
  const DWORD length = GetTempPathA(sizeof folder, folder);
  // GetTempPathA returns 0 on failure and the needed size when the buffer is too small; both cases
  // take the fallback.
  const std::string directory = length > 0 && length < sizeof folder ? folder : "/tmp/";
  return directory + "TWAIN.TMP";
}

}  // namespace

Settings Settings::Initial(const DeviceProfile& profile) {
  Settings s;
  s.pixelType = profile.defaultPixelType;
  if (const PixelTypeOffer* offer = profile.Offer(s.pixelType)) {
    s.bitsPerPixel = offer->defaultBitsPerPixel;
  }
  s.xResolution = profile.defaultResolution;
  s.yResolution = profile.defaultResolution;
  s.threshold = Fixed::FromInt(profile.defaultThreshold);
  s.units = profile.defaultUnits;
  // A device without a flatbed starts on its feeder whatever the profile's default says. This must
  // precede the frame, which depends on it.
  s.feederEnabled = profile.feeder && (profile.feederEnabledDefault || !profile.flatbed);
  s.frame = profile.InitialFrame(s.feederEnabled);
  s.pixelFlavor = profile.vanillaOnly ? twain::TWPF_VANILLA : twain::TWPF_CHOCOLATE;
  s.planarChunky = profile.planarOnly ? twain::TWPC_PLANAR : profile.defaultPlanarChunky;
  s.xferMech = FirstOr(profile.transferMechanisms, twain::TWSX_NATIVE);
  s.compression = profile.compression;
  s.fileFormat = FirstOr(profile.fileFormats, profile.defaultFileFormat);
  s.fileName = DefaultTransferFile();
  s.sheetsLoaded = profile.feeder ? profile.feederPages : 0;
  return s;
}

Frame ScanArea(const DeviceProfile& profile, const Settings& settings) {
  return profile.WholeArea(settings.feederEnabled);
}

}  // namespace vscan
