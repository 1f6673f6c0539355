// The capabilities a device offers: for each, its container, what it
// offers, and how its current value is read from and stored into the
// settings.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sources/kit/container.h"
#include "sources/virtual/settings.h"

namespace vscan {

using korvel::source::BuildContainer;
using korvel::source::CapValue;
using korvel::source::Container;
using korvel::source::IsNumericType;
using korvel::source::IsStringType;
using korvel::source::ReadContainer;

enum class Shape { oneValue, enumeration, range, array };

// What the device can take now (before any constraint of the application).
struct Choices {
  std::vector<double> items;  // enumeration and array
  double minValue = 0;        // range
  double maxValue = 0;
  double stepSize = 1;
};

struct CapabilityRow {
  uint16_t cap = 0;
  uint16_t itemType = 0;
  Shape shape = Shape::oneValue;
  std::function<Choices(const Settings&)> choices;  // empty for one-values
  std::function<CapValue(const Settings&)> get;
  // Stores a value that passed the choices; false when the device refuses it.
  // Empty for read-only capabilities.
  std::function<bool(Settings&, const CapValue&)> set;
  // The power-on value when it depends on other settings.
  std::function<CapValue(const Settings&)> defaultValue;
};

// The rows of a device, without the capabilities its profile refuses, in
// the order in which restoring saved settings applies them.
std::vector<CapabilityRow> CapabilityRows(const DeviceProfile& profile);

}  // namespace vscan
