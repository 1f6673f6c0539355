// A device's capabilities as a declarative table: for each, its item type,
// the container of its allowed values (one value, enumeration or range),
// how the current value is read from the device's state and a set applied
// to it, and its default. The table answers MSG_GET, GETCURRENT,
// GETDEFAULT, QUERYSUPPORT, SET (with the application's constraint, and
// TWRC_CHECKSTATUS where the device rounds) and RESET over that state. A
// row may come and go with the device (`active`), and a device that checks
// and rounds values itself takes them through `apply`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "sources/kit/container.h"
#include "sources/kit/entry_points.h"
#include "sources/kit/reply.h"

namespace korvel::source {

enum class Shape { oneValue, enumeration, range };

// What the device can take now (before any constraint of the application).
struct Choices {
  std::vector<double> items;  // enumeration
  double minValue = 0;        // range
  double maxValue = 0;
  double stepSize = 1;
  // The shape of the device's own constraint, when it decides the row's.
  std::optional<Shape> shape = std::nullopt;
};

// How a device took a value it checks itself.
enum class Applied { exact, rounded, refused };

template <class State>
struct CapabilityRow {
  uint16_t cap = 0;
  uint16_t itemType = 0;
  Shape shape = Shape::oneValue;
  std::function<Choices(const State&)> choices;  // empty for one-values
  std::function<CapValue(const State&)> get;
  // Stores a value that passed the choices; false when the device refuses it.
  // Empty for read-only capabilities.
  std::function<bool(State&, const CapValue&)> set;
  // The power-on value when it depends on other settings.
  std::function<CapValue(const State&)> defaultValue;
  // Whether the device offers the capability now; empty: always.
  std::function<bool(const State&)> active = {};
  // Instead of `set`: hands the value as sent to a device that checks it
  // against its own constraint; a rounded value answers TWRC_CHECKSTATUS
  // and is read back through `get`. Sets of an enumeration or a range
  // apply their current value.
  std::function<Applied(State&, const CapValue&)> apply = {};

  bool Settable() const { return set || apply; }
};

namespace table {

// A value a row takes: as given, or rounded to what the device offers.
struct Accepted {
  double value;
  bool exact;
};
// Nothing when the choices hold no such value.
std::optional<Accepted> Accept(Shape shape, uint16_t itemType, const Choices& choices,
                               double value);
// The application's constraint (MSG_SET with an enumeration or a range).
struct Constraint {
  std::vector<double> items;
  double minValue = 0;
  double maxValue = 0;
};
Choices Constrained(Shape shape, Choices choices, const Constraint& constraint);
// The container answering `msg` for a row's current and default values.
Container Describe(Shape shape, uint16_t itemType, uint16_t msg, const Choices& choices,
                   const CapValue& current, const CapValue& initial);
// The constraint of an enumeration set, its current value and whether all was taken as sent.
std::optional<std::pair<Constraint, Accepted>> EnumerationSet(Shape shape, uint16_t itemType,
                                                              const Choices& native,
                                                              const Container& c, double current);
bool SameFrame(const FrameValue& a, const FrameValue& b);
bool Same(double a, double b);
// MSG_QUERYSUPPORT's flags.
int32_t SupportFlags(bool settable);
// The item types a set of the row may carry.
bool Carries(uint16_t rowType, uint16_t itemType);
// The value a set asks for: a one-value's item, an enumeration's current
// item or a range's current value; nothing when the enumeration has no
// such item.
std::optional<CapValue> Requested(const Container& c);
Reply Outcome(Applied applied);

}  // namespace table

template <class State>
class CapabilityTable {
 public:
  using Row = CapabilityRow<State>;

  // `state` outlives the table; `initial` gives the power-on state.
  CapabilityTable(const EntryPoints& memory, std::vector<Row> rows, State& state,
                  std::function<State()> initial)
      : fMemory(memory), fRows(std::move(rows)), fState(state), fInitial(std::move(initial)) {}

  const std::vector<Row>& Rows() const { return fRows; }
  // The row of a capability the device offers now.
  const Row* Find(uint16_t cap) const {
    for (const Row& row : fRows) {
      if (row.cap == cap) return Present(row) ? &row : nullptr;
    }
    return nullptr;
  }
  // CAP_SUPPORTEDCAPS: itself and every capability offered now.
  Container SupportedCaps() const {
    Container c{twain::TWON_ARRAY, twain::TWTY_UINT16, {{twain::CAP_SUPPORTEDCAPS, {}}}};
    for (const Row& row : fRows) {
      if (Present(row)) c.items.push_back({double(row.cap), {}});
    }
    return c;
  }
  std::optional<uint16_t> ItemType(uint16_t cap) const {
    if (const Row* row = Find(cap)) return row->itemType;
    return std::nullopt;
  }

  // Any message of DAT_CAPABILITY, CAP_SUPPORTEDCAPS answered from the rows
  // unless one is for it.
  Reply Answer(uint16_t msg, twain::TW_CAPABILITY& capability) {
    if (capability.Cap == twain::CAP_SUPPORTEDCAPS && Find(capability.Cap) == nullptr) {
      return AnswerSupported(msg, capability);
    }
    if (msg == twain::MSG_RESET) return Reset(capability);
    if (msg != twain::MSG_SET) return Get(msg, capability);
    const Row* row = Find(capability.Cap);
    if (row == nullptr) return Reply::Failure(twain::TWCC_CAPUNSUPPORTED);
    return Set(*row, ReadContainer(fMemory, capability));
  }

  // MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT: a new
  // container in hContainer that the application frees.
  Reply Get(uint16_t msg, twain::TW_CAPABILITY& capability) const {
    const Row* row = Find(capability.Cap);
    if (row == nullptr) return Reply::Failure(twain::TWCC_CAPUNSUPPORTED);
    const Container c =
        msg == twain::MSG_QUERYSUPPORT
            ? Container::One(twain::TWTY_INT32, table::SupportFlags(row->Settable()))
            : Describe(*row, msg);
    Hand(c, capability);
    return Reply::Success();
  }
  void Hand(const Container& c, twain::TW_CAPABILITY& capability) const {
    capability.ConType = c.conType;
    capability.hContainer = BuildContainer(fMemory, c);
  }

  // The container of a MSG_SET, read and checked by the caller.
  Reply Set(const Row& row, const std::optional<Container>& c) {
    if (!row.Settable()) return Reply::Failure(twain::TWCC_CAPBADOPERATION);
    if (!c || !table::Carries(row.itemType, c->itemType)) {
      return Reply::Failure(twain::TWCC_BADVALUE);
    }
    if (row.apply) return ApplyOnDevice(row, *c);
    switch (c->conType) {
      case twain::TWON_ONEVALUE:
        return Apply(row, c->items.front());
      case twain::TWON_ENUMERATION:
        return row.itemType == twain::TWTY_FRAME ? Reply::Failure(twain::TWCC_BADVALUE)
                                                 : SetEnumeration(row, *c);
      case twain::TWON_RANGE:
        return SetRange(row, *c);
      default:
        return Reply::Failure(twain::TWCC_BADVALUE);
    }
  }
  // Back to the power-on value; answers like MSG_GET.
  Reply Reset(twain::TW_CAPABILITY& capability) {
    const Reply reply = ResetValue(capability.Cap);
    return reply.rc == twain::TWRC_FAILURE ? reply : Get(twain::MSG_GET, capability);
  }
  Reply ResetValue(uint16_t cap) {
    const Row* row = Find(cap);
    if (row == nullptr) return Reply::Failure(twain::TWCC_CAPUNSUPPORTED);
    if (!row->Settable()) return Reply::Failure(twain::TWCC_CAPBADOPERATION);
    fConstraints.erase(row->cap);
    if (row->apply) {
      const bool refused = row->apply(fState, DefaultOf(*row)) == Applied::refused;
      return refused ? Reply::Failure(twain::TWCC_BADVALUE) : Reply::Success();
    }
    State changed = fState;
    row->set(changed, DefaultOf(*row));
    fState = changed;
    return Reply::Success();
  }
  // A capability's value now and its power-on value; nothing when the
  // device does not offer it.
  std::optional<CapValue> Current(uint16_t cap) const {
    const Row* row = Find(cap);
    return row != nullptr ? std::optional(row->get(fState)) : std::nullopt;
  }
  std::optional<CapValue> Default(uint16_t cap) const {
    const Row* row = Find(cap);
    return row != nullptr ? std::optional(DefaultOf(*row)) : std::nullopt;
  }
  // Sets one capability to a value, as a TW_ONEVALUE of MSG_SET would.
  Reply SetValue(uint16_t cap, const CapValue& value) {
    const Row* row = Find(cap);
    if (row == nullptr) return Reply::Failure(twain::TWCC_CAPUNSUPPORTED);
    if (!row->Settable()) return Reply::Failure(twain::TWCC_CAPBADOPERATION);
    if (row->apply) return table::Outcome(row->apply(fState, value));
    return Apply(*row, value);
  }
  // The current value of every settable capability but frames, in the
  // table's order.
  std::vector<std::pair<uint16_t, CapValue>> CurrentValues() const {
    std::vector<std::pair<uint16_t, CapValue>> values;
    for (const Row& row : fRows) {
      if (row.Settable() && Present(row) && row.itemType != twain::TWTY_FRAME) {
        values.emplace_back(row.cap, row.get(fState));
      }
    }
    return values;
  }

  // What the row takes now, the application's constraint applied.
  Choices ChoicesOf(const Row& row) const {
    Choices choices = row.choices ? row.choices(fState) : Choices{};
    const auto constraint = fConstraints.find(row.cap);
    if (constraint == fConstraints.end()) return choices;
    return table::Constrained(row.shape, std::move(choices), constraint->second);
  }

 private:
  Reply AnswerSupported(uint16_t msg, twain::TW_CAPABILITY& capability) const {
    if (msg == twain::MSG_SET || msg == twain::MSG_RESET) {
      return Reply::Failure(twain::TWCC_CAPBADOPERATION);
    }
    Hand(msg == twain::MSG_QUERYSUPPORT
             ? Container::One(twain::TWTY_INT32, table::SupportFlags(false))
             : SupportedCaps(),
         capability);
    return Reply::Success();
  }
  bool Present(const Row& row) const { return !row.active || row.active(fState); }
  Container Describe(const Row& row, uint16_t msg) const {
    const Choices choices = ChoicesOf(row);
    return table::Describe(choices.shape.value_or(row.shape), row.itemType, msg, choices,
                           row.get(fState), DefaultOf(row));
  }
  // Frames only as one value, as DAT_IMAGELAYOUT sets them.
  Reply ApplyOnDevice(const Row& row, const Container& c) {
    const std::optional<CapValue> value = table::Requested(c);
    if (!value || (row.itemType == twain::TWTY_FRAME && c.conType != twain::TWON_ONEVALUE)) {
      return Reply::Failure(twain::TWCC_BADVALUE);
    }
    return table::Outcome(row.apply(fState, *value));
  }
  CapValue DefaultOf(const Row& row) const {
    if (row.defaultValue) return row.defaultValue(fState);
    return row.get(fInitial());
  }
  Reply Apply(const Row& row, const CapValue& value) {
    if (IsStringType(row.itemType)) {
      return row.set(fState, value) ? Reply::Success() : Reply::Failure(twain::TWCC_BADVALUE);
    }
    State changed = fState;
    if (row.itemType == twain::TWTY_FRAME) {
      // The device keeps a frame inside its area: what it kept tells the rounding.
      if (!row.set(changed, value)) return Reply::Failure(twain::TWCC_BADVALUE);
      fState = changed;
      return table::SameFrame(row.get(fState).frame, value.frame)
                 ? Reply::Success()
                 : Reply::Code(twain::TWRC_CHECKSTATUS);
    }
    const auto accepted = table::Accept(row.shape, row.itemType, ChoicesOf(row), value.number);
    if (!accepted) return Reply::Failure(twain::TWCC_BADVALUE);
    if (!row.set(changed, {accepted->value, {}})) return Reply::Failure(twain::TWCC_BADVALUE);
    fState = changed;
    return accepted->exact ? Reply::Success() : Reply::Code(twain::TWRC_CHECKSTATUS);
  }
  Reply SetEnumeration(const Row& row, const Container& c) {
    if (row.shape != Shape::enumeration || c.items.empty()) {
      return Reply::Failure(twain::TWCC_BADVALUE);
    }
    const auto taken = table::EnumerationSet(row.shape, row.itemType, row.choices(fState), c,
                                             row.get(fState).number);
    if (!taken) return Reply::Failure(twain::TWCC_BADVALUE);
    return Constrain(row, taken->first, taken->second.value, taken->second.exact);
  }
  Reply SetRange(const Row& row, const Container& c) {
    if (row.shape != Shape::range) return Reply::Failure(twain::TWCC_BADVALUE);
    const Choices native = row.choices(fState);
    const double slack = 0.5 / 65536;
    if (c.minValue > c.maxValue || c.minValue < native.minValue - slack ||
        c.maxValue > native.maxValue + slack) {
      return Reply::Failure(twain::TWCC_BADVALUE);
    }
    const double current = std::clamp(c.currentValue, c.minValue, c.maxValue);
    return Constrain(row, table::Constraint{{}, c.minValue, c.maxValue}, current,
                     table::Same(current, c.currentValue));
  }
  // The constraint kept only when its current value is taken.
  Reply Constrain(const Row& row, const table::Constraint& constraint, double current, bool exact) {
    const auto previous = fConstraints;
    fConstraints[row.cap] = constraint;
    const Reply reply = Apply(row, {current, {}});
    if (reply.rc == twain::TWRC_FAILURE) {
      fConstraints = previous;
      return reply;
    }
    return exact ? reply : Reply::Code(twain::TWRC_CHECKSTATUS);
  }

  const EntryPoints& fMemory;
  std::vector<Row> fRows;
  State& fState;
  std::function<State()> fInitial;
  std::map<uint16_t, table::Constraint> fConstraints;
};

}  // namespace korvel::source
