// Conversions between doubles and TWAIN's fixed-point TW_FIX32.
#pragma once

#include <cstdint>

#include "twain/protocol/twain_protocol.h"

// Whole (signed) + Frac / 65536.
double DoubleFromFIX32(const twain::TW_FIX32& value);
// The nearest value, halves away from zero, wrapped to 32 bits; 0 when x is not
// a finite number or out of the 64-bit range once scaled.
twain::TW_FIX32 DoubleToFIX32(double x);

namespace korvel::fix32 {

// The TW_FIX32 whose bytes lie in a 32-bit container field, and back.
twain::TW_FIX32 FromItem(uint32_t item);
uint32_t ToItem(const twain::TW_FIX32& value);

}  // namespace korvel::fix32
