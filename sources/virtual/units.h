// Lengths in the unit of ICAP_UNITS; the source keeps them in inches.
#pragma once

#include <optional>

#include "sources/kit/container.h"
#include "sources/virtual/settings.h"

namespace vscan {

enum class Axis { horizontal, vertical };

Fixed ToUnits(const Settings& settings, Fixed inches, Axis axis);
Fixed FromUnits(const Settings& settings, Fixed length, Axis axis);
Frame FrameToUnits(const Settings& settings, const Frame& inches);
Frame FrameFromUnits(const Settings& settings, const Frame& length);

// A frame as the kit's capability items and layouts carry it.
korvel::source::FrameValue ToFrameValue(const Frame& frame);
Frame FromFrameValue(const korvel::source::FrameValue& frame);

// The frame kept inside the area; nothing when nothing of it is left.
std::optional<Frame> Clamped(const Frame& frame, const Frame& area);
// The frame a reset goes back to: the device's initial one, inside the area.
Frame ResetFrame(const DeviceProfile& profile, const Settings& settings);

}  // namespace vscan
