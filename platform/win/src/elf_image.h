// Whether a file is a complete shared object for this machine: the loader
// maps what its headers name, and a segment beyond the end of a truncated
// file would fault (SIGBUS) on first touch instead of failing the load.
#pragma once

#include <string>

namespace korvel::win {

enum class ImageCheck { complete, missing, broken };

// missing: the file cannot be opened; broken: it is no shared object of
// this machine, or its headers name bytes past its end.
ImageCheck CheckSharedObject(const std::string& path);

}  // namespace korvel::win
