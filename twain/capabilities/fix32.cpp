/*
 * Converts between doubles and TWAIN's fixed-point numbers by scaling with 65536 and splitting the
 * result into a signed whole part and an unsigned fraction. The item functions copy the bytes
 * unchanged between such a number and a container field.
 */
#include "twain/capabilities/fix32.h"

#include <cmath>
#include <cstring>

double DoubleFromFIX32(const twain::TW_FIX32& value) { return value.Whole + value.Frac / 65536.0; }

twain::TW_FIX32 DoubleToFIX32(double x) {
  const double scaled = x < 0 ? x * 65536.0 - 0.5 : x * 65536.0 + 0.5;
  // 2^63: anything at or beyond it does not fit a 64-bit integer.
  constexpr double kLimit = 9223372036854775808.0;
  // Tested before the cast, because converting NaN or an out-of-range double to int64_t is
  // undefined.
  if (!std::isfinite(scaled) || scaled >= kLimit || scaled < -kLimit) return {0, 0};
  // The fraction always adds to the whole part: -1.25 scales to -81920, or 0xFFFEC000, which
  // splits into Whole -2 and Frac 49152, and -2 + 0.75 is -1.25 again.
  const auto bits = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(scaled)));
  twain::TW_FIX32 value;
  value.Whole = static_cast<int16_t>(static_cast<uint16_t>(bits >> 16));
  value.Frac = static_cast<uint16_t>(bits & 0xFFFF);
  return value;
}

namespace korvel::fix32 {

twain::TW_FIX32 FromItem(uint32_t item) {
  twain::TW_FIX32 value;
  std::memcpy(&value, &item, sizeof value);
  return value;
}

uint32_t ToItem(const twain::TW_FIX32& value) {
  uint32_t item;
  std::memcpy(&item, &value, sizeof item);
  return item;
}

}  // namespace korvel::fix32
