// Capability containers in global memory: the answers the source builds for
// the application, and the one value an application's MSG_SET container asks
// for.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "twain/protocol/twain_protocol.h"
#include "win/memory.h"

namespace ksane {

// Numbers of every item type, FIX32 included, are carried as doubles.
struct CapAnswer {
  uint16_t conType = twain::TWON_ONEVALUE;
  uint16_t itemType = twain::TWTY_UINT16;
  std::vector<double> items;  // ONEVALUE: one; ENUMERATION, ARRAY: all
  uint32_t currentIndex = 0;  // ENUMERATION
  uint32_t defaultIndex = 0;
  double minValue = 0;  // RANGE
  double maxValue = 0;
  double stepSize = 0;
  double defaultValue = 0;
  double currentValue = 0;

  static CapAnswer One(uint16_t itemType, double value);
  static CapAnswer Enumeration(uint16_t itemType, std::vector<double> items, double current,
                               double fallback);
  static CapAnswer Range(uint16_t itemType, double min, double max, double step, double current,
                         double fallback);
};

// A new block with the container; the caller owns it. Throws std::bad_alloc.
HGLOBAL BuildContainer(const CapAnswer& answer);

// The value a MSG_SET asks for: a one-value's item, an enumeration's current
// item or a range's current value. Nothing when the block is missing, shorter
// than it claims, or of a type that carries no number.
std::optional<double> RequestedValue(const twain::TW_CAPABILITY& capability);

}  // namespace ksane
