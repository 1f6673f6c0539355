// The device's whole setting state as the opaque block of DAT_CUSTOMDSDATA:
// a text of one settable option a line, by name, restored on a device that
// may have changed since (options it no longer has, or has inactive, are
// skipped and logged).
#pragma once

#include <string>

#include "sources/sane/option_set.h"

namespace ksane {

std::string SaveOptions(const OptionSet& options);
// False, with nothing set, on a block that is not such a text.
bool RestoreOptions(const std::string& saved, OptionSet& options);

}  // namespace ksane
