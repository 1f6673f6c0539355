// A path as the application gave it ("\" accepted as "/"), as POSIX calls take it.
#pragma once

#include <string>

namespace korvel::source {

std::string PosixPath(const std::string& path);

}  // namespace korvel::source
