// TWAIN capability containers (TW_ONEVALUE, TW_ENUMERATION, TW_RANGE,
// TW_ARRAY) in the memory of the source's manager, read from the application
// and built for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sources/kit/entry_points.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::source {

// A TW_FRAME item in the unit of ICAP_UNITS.
struct FrameValue {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  friend bool operator==(const FrameValue&, const FrameValue&) = default;
};

// One item: numbers (FIX32 included) as double, strings as text, frames as
// their four edges.
struct CapValue {
  CapValue() = default;
  CapValue(double n, std::string t) : number(n), text(std::move(t)) {}
  explicit CapValue(const FrameValue& f) : frame(f) {}

  double number = 0;
  std::string text;
  FrameValue frame;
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

  static Container One(uint16_t itemType, double value);
  static Container OneFrame(const FrameValue& frame);
  // Current and default items are found by value; the first when absent.
  static Container Enumeration(uint16_t itemType, const std::vector<double>& items, double current,
                               double fallback);
  static Container Range(uint16_t itemType, double min, double max, double step, double current,
                         double fallback);
};

bool IsStringType(uint16_t itemType);
twain::TW_FIX32 ToFix32(double value);
double FromFix32(const twain::TW_FIX32& fix);
bool IsNumericType(uint16_t itemType);

// Reads the container of a MSG_SET; nothing when the handle is no block of
// the memory, the container type or item type is unknown, or the block is
// smaller than the container it announces.
std::optional<Container> ReadContainer(const EntryPoints& memory,
                                       const twain::TW_CAPABILITY& capability);

// A new block of the memory holding the container; the caller owns it.
// Throws std::bad_alloc when no block is given.
twain::TW_HANDLE BuildContainer(const EntryPoints& memory, const Container& container);

}  // namespace korvel::source
