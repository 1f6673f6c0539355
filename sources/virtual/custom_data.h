// The source's settings as the opaque block of DAT_CUSTOMDSDATA: a text of
// "key=value" lines that restores every settable capability, the frame and
// the device's custom text.
#pragma once

#include <string>

#include "sources/virtual/capabilities.h"

namespace vscan {

std::string SaveSettings(const Capabilities& capabilities, const Settings& settings,
                         const std::string& customText);
// Applies saved settings; on a block it cannot read, false and nothing changed.
bool RestoreSettings(const std::string& data, Capabilities& capabilities, Settings& settings,
                     std::string& customText);

}  // namespace vscan
