// Capability rows that most devices declare alike.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "sources/kit/capability_table.h"

namespace korvel::source::rows {

// An enumeration of 16-bit values the device keeps in one field of its state.
template <class State, class Field>
CapabilityRow<State> Listed(uint16_t cap, std::vector<double> items, Field State::*field) {
  return CapabilityRow<State>{cap,
                              twain::TWTY_UINT16,
                              Shape::enumeration,
                              [items = std::move(items)](const State&) { return Choices{items}; },
                              [field](const State& s) {
                                return CapValue{double(s.*field), {}};
                              },
                              [field](State& s, const CapValue& v) {
                                s.*field = static_cast<Field>(v.number);
                                return true;
                              },
                              {}};
}

// CAP_XFERCOUNT: -1 for every image the device has, or a count that a
// TW_INT16 holds.
template <class State, class Field>
CapabilityRow<State> TransferCount(Field State::*field) {
  return CapabilityRow<State>{twain::CAP_XFERCOUNT,
                              twain::TWTY_INT16,
                              Shape::oneValue,
                              {},
                              [field](const State& s) {
                                return CapValue{double(s.*field), {}};
                              },
                              [field](State& s, const CapValue& v) {
                                if (v.number != -1 && !(v.number >= 1 && v.number <= 32767)) {
                                  return false;
                                }
                                s.*field = static_cast<Field>(v.number);
                                return true;
                              },
                              {}};
}

}  // namespace korvel::source::rows
