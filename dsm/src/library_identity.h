// What makes two source library files one library.
#pragma once

#include <string>

namespace korvel::dsm {

// The build identifier the linker wrote into the file, which copies,
// installs that rewrite the run path and stripping all keep; else, for a
// file without one, its real path.
std::string LibraryIdentity(const std::string& path);

}  // namespace korvel::dsm
