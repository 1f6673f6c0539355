// Lengths in the unit of ICAP_UNITS; the source keeps them in inches.
#pragma once

#include "sources/virtual/settings.h"

namespace vscan {

enum class Axis { horizontal, vertical };

Fixed ToUnits(const Settings& settings, Fixed inches, Axis axis);
Fixed FromUnits(const Settings& settings, Fixed length, Axis axis);

}  // namespace vscan
