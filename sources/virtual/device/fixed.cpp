/*
 * Converts between doubles, TWAIN's split numbers and raw units of 1/65536, and between
 * centimetres and inches. Results from doubles and unit conversions are rounded to nearest and
 * limited to 32 bits, not wrapped.
 */
#include "sources/virtual/device/fixed.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vscan {

namespace {

int32_t Clamp32(long long value) {
  return static_cast<int32_t>(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Nearest integer of numerator / denominator (denominator above 0), halves away from zero.
long long RoundedQuotient(long long numerator, long long denominator) {
  // Works on the magnitude because integer division cuts towards zero: -7 / 2 gives -(8 / 2) = -4.
  const long long half = denominator / 2;
  return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

}  // namespace

Fixed Fixed::FromDouble(double value) {
  if (std::isnan(value)) return Fixed{};
  return Fixed{Clamp32(std::llround(std::clamp(value * kOne, -2147483648.0, 2147483647.0)))};
}

Fixed Fixed::FromTwain(const twain::TW_FIX32& value) {
  // Frac always adds upwards from Whole: -0.5 is Whole -1 with Frac 32768, raw -32768.
  return Fixed{static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(value.Whole)) << 16 |
                                    value.Frac)};
}

twain::TW_FIX32 Fixed::ToTwain() const {
  return twain::TW_FIX32{static_cast<twain::TW_INT16>(raw >> 16),
                         static_cast<twain::TW_UINT16>(raw & 0xFFFF)};
}

Fixed CentimetresToInches(Fixed centimetres) {
  // 2.54 cm is raw 166461, which gives 65536, exactly one inch.
  return Fixed{Clamp32(RoundedQuotient(static_cast<long long>(centimetres.raw) * 100, 254))};
}

Fixed InchesToCentimetres(Fixed inches) {
  return Fixed{Clamp32(RoundedQuotient(static_cast<long long>(inches.raw) * 254, 100))};
}

}  // namespace vscan
