// The capabilities a device offers: for each, its container, what it
// offers, and how its current value is read from and stored into the
// settings.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sources/kit/capability_table.h"
#include "sources/kit/container.h"
#include "sources/virtual/settings.h"

namespace vscan {

using korvel::source::BuildContainer;
using korvel::source::CapValue;
using korvel::source::Container;
using korvel::source::IsNumericType;
using korvel::source::IsStringType;
using korvel::source::ReadContainer;

using korvel::source::Choices;
using korvel::source::Shape;
using CapabilityRow = korvel::source::CapabilityRow<Settings>;

// The rows of a device, without the capabilities its profile refuses, in
// the order in which restoring saved settings applies them.
std::vector<CapabilityRow> CapabilityRows(const DeviceProfile& profile);

}  // namespace vscan
