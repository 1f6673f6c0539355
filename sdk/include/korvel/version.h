/// @file
/// The version of the scanning library.
#pragma once

#include "korvel/export.h"

namespace korvel {

/// The library's version as "major.minor.patch".
KORVEL_API const char* Version();

}  // namespace korvel
