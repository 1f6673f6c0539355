// TWAIN capability containers (TW_ONEVALUE, TW_ENUMERATION, TW_RANGE,
// TW_ARRAY) in global memory, read from the application and built for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sources/common/entry_points.h"
#include "twain/protocol/twain_protocol.h"

namespace vscan {

// One item: numbers (FIX32 included) as double, strings as text.
struct CapValue {
  double number = 0;
  std::string text;
};

struct Container {
  uint16_t conType = twain::TWON_ONEVALUE;
  uint16_t itemType = twain::TWTY_UINT16;
  std::vector<CapValue> items;  // ONEVALUE: one; ENUMERATION and ARRAY: all
  uint32_t currentIndex = 0;    // ENUMERATION
  uint32_t defaultIndex = 0;
  double minValue = 0;  // RANGE
  double maxValue = 0;
  double stepSize = 0;
  double defaultValue = 0;
  double currentValue = 0;
};

bool IsStringType(uint16_t itemType);
bool IsNumericType(uint16_t itemType);

// Reads the container of a MSG_SET; nothing when the handle is no block of
// the memory, the container type or item type is unknown, or the block is
// smaller than the container it announces.
std::optional<Container> ReadContainer(const korvel::source::EntryPoints& memory,
                                       const twain::TW_CAPABILITY& capability);

// A new block of the memory holding the container; the caller owns it.
twain::TW_HANDLE BuildContainer(const korvel::source::EntryPoints& memory,
                                const Container& container);

}  // namespace vscan
