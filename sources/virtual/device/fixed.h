// Lengths and resolutions of the virtual scanner as exact fixed-point numbers.
#pragma once

#include <compare>
#include <cstdint>

#include "twain/protocol/twain_protocol.h"

namespace vscan {

// A value in units of 1/65536, the precision of TW_FIX32, so what the engine
// sends is represented exactly and pixel positions are computed in integers.
struct Fixed {
  int32_t raw = 0;

  static constexpr int32_t kOne = 65536;

  static constexpr Fixed FromRaw(int32_t value) { return Fixed{value}; }
  static constexpr Fixed FromInt(int32_t value) { return Fixed{value * kOne}; }
  // Rounds to the nearest 1/65536.
  static Fixed FromDouble(double value);
  static Fixed FromTwain(const twain::TW_FIX32& value);

  twain::TW_FIX32 ToTwain() const;
  double ToDouble() const { return static_cast<double>(raw) / kOne; }

  friend constexpr bool operator==(Fixed, Fixed) = default;
  friend constexpr auto operator<=>(Fixed, Fixed) = default;
};

// Centimetres and inches as the source converts them for ICAP_UNITS.
Fixed CentimetresToInches(Fixed centimetres);
Fixed InchesToCentimetres(Fixed inches);

}  // namespace vscan
