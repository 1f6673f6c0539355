// The folder of the library this code is linked into, as each platform's
// loader knows it.
#pragma once

#include <optional>
#include <string>

namespace vscan {

// Nothing when the loader cannot say.
std::optional<std::string> LibraryFolder();

}  // namespace vscan
