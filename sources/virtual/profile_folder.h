// Where the device profiles lie: the folder korvel_virtual/ next to this
// library, and the manager's log for profiles that cannot be read.
#pragma once

#include <string>

#include "sources/virtual/device/profile.h"

namespace vscan {

std::string ProfileFolder();
// Reads the folder's profiles; each that fails gets a line in the log.
std::vector<DeviceProfile> ReadProfiles();

}  // namespace vscan
