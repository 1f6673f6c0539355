// What libsane itself delivers for a device and options, read here as a
// frontend reads it, into the layout the source's memory transfer uses:
// packed rows top-down, 1 bit with 0 as black, 16-bit samples in host order,
// colour as R, G, B (the frames of a three-pass scan put together).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "packed_image.h"

namespace korvel::test {

struct SaneSetting {
  std::string name;
  std::variant<int, double, std::string> value;  // integer or Boolean, fixed, string
};

// Starts libsane, opens `device`, sets the settings in order, scans one
// page, and ends libsane again. Fails the test on any refusal.
Image ReadWithLibsane(const std::string& device, const std::vector<SaneSetting>& settings);

// The first difference of two images as text; empty when they are equal.
std::string FirstDifference(const Image& expected, const Image& delivered);

}  // namespace korvel::test
