// A device profile of the virtual scanner, as text.
#include <string>

#include "sources/virtual/device/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto parsed = vscan::ParseProfile(text, "fuzz.profile");
  if (parsed) {
    // What a parsed profile promises, the scan area and its first source, must hold.
    const vscan::DeviceProfile& profile = parsed.value();
    (void)profile.InitialFrame(profile.feeder && !profile.flatbed);
    (void)profile.SourceFor(false, 0, 0);
  }
  return 0;
}
