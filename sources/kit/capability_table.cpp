/*
 * Does the value arithmetic of a capability table that does not depend on the device's state type:
 * matching, rounding, constraining and packing values into containers. Accept measures one value
 * against the choices; EnumerationSet runs it over a sent list and yields a constraint, to which
 * Constrained later cuts the device's choices. Describe packs choices, current and default value
 * into the container of a reply. Numbers are compared through Same, as they may have passed
 * through TW_FIX32's steps of 1/65536. Nothing is stored here: the caller keeps the constraints.
 */
#include "sources/kit/capability_table.h"

#include <algorithm>
#include <cmath>

namespace korvel::source::table {
namespace {

using namespace twain;

// Half of the smallest TW_FIX32 step.
constexpr double kTolerance = 0.5 / 65536;

// TWQC_ flags of MSG_QUERYSUPPORT.
constexpr int32_t kQueryGet = 0x0001;
constexpr int32_t kQuerySet = 0x0002;
constexpr int32_t kQueryGetDefault = 0x0004;
constexpr int32_t kQueryGetCurrent = 0x0008;
constexpr int32_t kQueryReset = 0x0010;

// 0 also stands for no match, so the result does not prove that the value is in the list.
uint32_t IndexOf(const std::vector<double>& items, double value) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (Same(items[i], value)) return static_cast<uint32_t>(i);
  }
  return 0;
}

}  // namespace

// 0.1 travels as 6554/65536, about 0.000006 off, and still matches within the tolerance of about
// 0.0000076.
bool Same(double a, double b) { return std::fabs(a - b) < kTolerance; }

// Edges a device keeps in another unit come back up to two steps apart.
bool SameFrame(const FrameValue& a, const FrameValue& b) {
  const auto near = [](double x, double y) { return std::fabs(x - y) < 4 * kTolerance; };
  return near(a.left, b.left) && near(a.top, b.top) && near(a.right, b.right) &&
         near(a.bottom, b.bottom);
}

// A read-only capability gives 0x0D, a settable one 0x1F.
int32_t SupportFlags(bool settable) {
  int32_t flags = kQueryGet | kQueryGetCurrent | kQueryGetDefault;
  if (settable) flags |= kQuerySet | kQueryReset;
  return flags;
}

// The item type need not equal the row's: strings go with strings, frames with frames, and a
// numeric row takes any numeric type.
bool Carries(uint16_t rowType, uint16_t itemType) {
  const bool frame = rowType == TWTY_FRAME;
  return IsStringType(itemType) == IsStringType(rowType) && (itemType == TWTY_FRAME) == frame &&
         (IsStringType(itemType) || IsNumericType(itemType) || frame);
}

std::optional<CapValue> Requested(const Container& c) {
  switch (c.conType) {
    case TWON_ONEVALUE:
      // Relies on a one-value container holding its item.
      return c.items.front();
    case TWON_RANGE:
      return CapValue{c.currentValue, {}};
    case TWON_ENUMERATION:
      if (c.currentIndex >= c.items.size()) return std::nullopt;
      return c.items[c.currentIndex];
    default:
      return std::nullopt;
  }
}

Reply Outcome(Applied applied) {
  switch (applied) {
    case Applied::exact:
      return Reply::Success();
    case Applied::rounded:
      return Reply::Code(TWRC_CHECKSTATUS);
    case Applied::refused:
      break;
  }
  return Reply::Failure(TWCC_BADVALUE);
}

std::optional<Accepted> Accept(Shape shape, uint16_t itemType, const Choices& choices,
                               double value) {
  // Booleans bypass the choices: any nonzero value counts as 1 and as exact.
  if (itemType == TWTY_BOOL) return Accepted{value != 0 ? 1.0 : 0.0, true};
  switch (shape) {
    case Shape::enumeration: {
      if (choices.items.empty()) return std::nullopt;
      for (double item : choices.items) {
        // The device's own item is returned, not the sent value, so small transport differences do
        // not reach its state.
        if (Same(item, value)) return Accepted{item, true};
      }
      // Numeric scales (resolutions) take the nearest offered value.
      const auto [low, high] = std::ranges::minmax(choices.items);
      // Values outside the offered span are refused, not clamped. With 100, 200 and 300 offered,
      // 240 becomes 200 and is marked inexact, while 350 is refused.
      if (itemType != TWTY_FIX32 || value < low || value > high) return std::nullopt;
      double nearest = choices.items.front();
      for (double item : choices.items) {
        // The strict comparison leaves a tie with the earlier item: 150 between 100 and 200 gives
        // whichever is listed first.
        if (std::fabs(item - value) < std::fabs(nearest - value)) nearest = item;
      }
      return Accepted{nearest, false};
    }
    case Shape::range: {
      if (value < choices.minValue - kTolerance || value > choices.maxValue + kTolerance) {
        return std::nullopt;
      }
      // A step of zero or less would break the division below, so 1 takes its place.
      const double step = choices.stepSize > 0 ? choices.stepSize : 1;
      // Steps count from the minimum: in 50 to 600 by 25, 110 snaps to 100. The clamp matters when
      // the maximum is off the grid: in 0 to 100 by 40, 100 would round up to 120 and is brought
      // back to 100.
      const double snapped =
          std::clamp(choices.minValue + std::round((value - choices.minValue) / step) * step,
                     choices.minValue, choices.maxValue);
      return Accepted{snapped, Same(snapped, value)};
    }
    default:
      return Accepted{value, true};
  }
}

Choices Constrained(Shape shape, Choices choices, const Constraint& constraint) {
  if (shape == Shape::range) {
    choices.minValue = std::max(choices.minValue, constraint.minValue);
    choices.maxValue = std::min(choices.maxValue, constraint.maxValue);
  } else {
    // The device's order is kept. If no item survives, Accept refuses every value but a boolean.
    std::erase_if(choices.items, [&](double item) {
      return std::ranges::none_of(constraint.items, [&](double c) { return Same(c, item); });
    });
  }
  return choices;
}

Container Describe(Shape shape, uint16_t itemType, uint16_t msg, const Choices& choices,
                   const CapValue& current, const CapValue& initial) {
  Container c;
  c.itemType = itemType;
  // A query for the current or default value gets a single value whatever the shape.
  if (shape == Shape::oneValue || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT) {
    c.conType = TWON_ONEVALUE;
    c.items = {msg == MSG_GETDEFAULT ? initial : current};
    return c;
  }
  if (shape == Shape::range) {
    c.conType = TWON_RANGE;
    c.minValue = choices.minValue;
    c.maxValue = choices.maxValue;
    c.stepSize = choices.stepSize;
    c.defaultValue = initial.number;
    c.currentValue = current.number;
    return c;
  }
  c.conType = TWON_ENUMERATION;
  for (double item : choices.items) c.items.push_back({item, {}});
  c.currentIndex = IndexOf(choices.items, current.number);
  c.defaultIndex = IndexOf(choices.items, initial.number);
  return c;
}

// All or nothing: one item the device cannot take refuses the whole set. `current` comes in as the
// value before the set, and the list must not be empty, since its first item may be taken.
std::optional<std::pair<Constraint, Accepted>> EnumerationSet(Shape shape, uint16_t itemType,
                                                              const Choices& native,
                                                              const Container& c, double current) {
  Constraint constraint;
  bool exact = true;
  for (const CapValue& item : c.items) {
    const auto accepted = Accept(shape, itemType, native, item.number);
    if (!accepted) return std::nullopt;
    exact = exact && accepted->exact;
    constraint.items.push_back(accepted->value);
  }
  // A valid index names the new current value. Otherwise the old one stays if the list holds it,
  // and failing that the first item is used and marked inexact: 100 before a set of {200, 300}
  // becomes 200.
  if (c.currentIndex < constraint.items.size()) {
    current = constraint.items[c.currentIndex];
  } else if (std::ranges::none_of(constraint.items, [&](double v) { return Same(v, current); })) {
    current = constraint.items.front();
    exact = false;
  }
  return std::pair{constraint, Accepted{current, exact}};
}

}  // namespace korvel::source::table
