// The SANE devices last listed, kept in the user's cache folder
// ($XDG_CACHE_HOME/korvel/sane-devices, else ~/.cache/...), so a listing
// answers at once with the devices known while the backends look again.
// The file is read with bounds: it may be damaged or written by anyone.
#pragma once

#include <filesystem>
#include <vector>

#include "sources/sane/device_list.h"

namespace ksane {

// The file, from the environment as it is now; empty without a home.
std::filesystem::path DeviceCacheFile();
// Nothing when there is no file or it cannot be read.
std::vector<SaneDevice> LoadKnownDevices(const std::filesystem::path& file);
// Replaces the file as a whole; a failure is logged and otherwise harmless.
// The folder that holds the cache folder must exist: one that went away
// stays away.
void SaveKnownDevices(const std::filesystem::path& file, const std::vector<SaneDevice>& devices);

}  // namespace ksane
