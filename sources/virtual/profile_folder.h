// Where the device profiles lie: the folder korvel_virtual/ next to this
// library, and the manager's log for profiles that cannot be read.
#pragma once

#include <string>

#include "sources/virtual/device/profile.h"

namespace vscan {

std::string ProfileFolder();
// Reads the folder's profiles; each that fails gets a line in the log.
std::vector<DeviceProfile> ReadProfiles(GlassImages images);
// Decodes the glass image of a profile read with its image checked only;
// false, with a line in the log, when it cannot.
bool DecodeGlassImage(DeviceProfile& profile);

}  // namespace vscan
