#include "sources/virtual/capabilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vscan {
namespace {

using namespace twain;

// TWQC_ flags of MSG_QUERYSUPPORT.
constexpr int32_t kQueryGet = 0x0001;
constexpr int32_t kQuerySet = 0x0002;
constexpr int32_t kQueryGetDefault = 0x0004;
constexpr int32_t kQueryGetCurrent = 0x0008;
constexpr int32_t kQueryReset = 0x0010;

// Half of the smallest TW_FIX32 step.
constexpr double kTolerance = 0.5 / 65536;

bool Same(double a, double b) { return std::fabs(a - b) < kTolerance; }

// Edges kept in inches come back in other units up to two steps apart.
bool Same(const korvel::source::FrameValue& a, const korvel::source::FrameValue& b) {
  const auto near = [](double x, double y) { return std::fabs(x - y) < 4 * kTolerance; };
  return near(a.left, b.left) && near(a.top, b.top) && near(a.right, b.right) &&
         near(a.bottom, b.bottom);
}

uint32_t IndexOf(const std::vector<double>& items, double value) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (Same(items[i], value)) return static_cast<uint32_t>(i);
  }
  return 0;
}

std::string FixText(double value) {
  return Fix32Text(static_cast<int32_t>(std::llround(value * 65536)));
}

std::string ValueText(uint16_t itemType, const CapValue& value) {
  if (IsStringType(itemType)) return value.text;
  if (itemType == TWTY_FRAME) {
    const korvel::source::FrameValue& f = value.frame;
    return FixText(f.left) + ' ' + FixText(f.top) + ' ' + FixText(f.right) + ' ' +
           FixText(f.bottom);
  }
  if (itemType == TWTY_FIX32) return FixText(value.number);
  return std::to_string(static_cast<int64_t>(value.number));
}

std::string NumberText(uint16_t itemType, double value) { return ValueText(itemType, {value, {}}); }

}  // namespace

Capabilities::Capabilities(const korvel::source::EntryPoints& memory, const DeviceProfile& profile,
                           Settings& settings)
    : fMemory(memory), fProfile(profile), fSettings(settings), fRows(CapabilityRows(profile)) {}

const CapabilityRow* Capabilities::Find(uint16_t cap) const {
  for (const CapabilityRow& row : fRows) {
    if (row.cap == cap) return &row;
  }
  return nullptr;
}

std::optional<uint16_t> Capabilities::ItemType(uint16_t cap) const {
  if (const CapabilityRow* row = Find(cap)) return row->itemType;
  return std::nullopt;
}

Choices Capabilities::ChoicesOf(const CapabilityRow& row) const {
  Choices choices = row.choices ? row.choices(fSettings) : Choices{};
  const auto constraint = fConstraints.find(row.cap);
  if (constraint == fConstraints.end()) return choices;
  if (row.shape == Shape::range) {
    choices.minValue = std::max(choices.minValue, constraint->second.minValue);
    choices.maxValue = std::min(choices.maxValue, constraint->second.maxValue);
  } else {
    std::erase_if(choices.items, [&](double item) {
      return std::ranges::none_of(constraint->second.items,
                                  [&](double c) { return Same(c, item); });
    });
  }
  return choices;
}

CapValue Capabilities::DefaultOf(const CapabilityRow& row) const {
  if (row.defaultValue) return row.defaultValue(fSettings);
  return row.get(Settings::Initial(fProfile));
}

Container Capabilities::Describe(const CapabilityRow& row, uint16_t msg) const {
  Container c;
  c.itemType = row.itemType;
  const CapValue current = row.get(fSettings);
  const CapValue initial = DefaultOf(row);
  if (row.shape == Shape::oneValue || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT) {
    c.conType = TWON_ONEVALUE;
    c.items = {msg == MSG_GETDEFAULT ? initial : current};
    return c;
  }
  const Choices choices = ChoicesOf(row);
  switch (row.shape) {
    case Shape::range:
      c.conType = TWON_RANGE;
      c.minValue = choices.minValue;
      c.maxValue = choices.maxValue;
      c.stepSize = choices.stepSize;
      c.defaultValue = initial.number;
      c.currentValue = current.number;
      break;
    default:
      c.conType = TWON_ENUMERATION;
      for (double item : choices.items) c.items.push_back({item, {}});
      c.currentIndex = IndexOf(choices.items, current.number);
      c.defaultIndex = IndexOf(choices.items, initial.number);
      break;
  }
  return c;
}

Reply Capabilities::Get(uint16_t msg, TW_CAPABILITY& capability) const {
  const RawAnswer* raw = fProfile.RawAnswerFor(capability.Cap);
  if (raw != nullptr && msg != MSG_QUERYSUPPORT) return GetRaw(*raw, capability);
  Container c;
  if (capability.Cap == CAP_SUPPORTEDCAPS && Find(CAP_SUPPORTEDCAPS) == nullptr &&
      !fProfile.Refuses(CAP_SUPPORTEDCAPS)) {
    if (msg == MSG_QUERYSUPPORT) {
      c = Container{TWON_ONEVALUE, TWTY_INT32, {{kQueryGet | kQueryGetCurrent, {}}}};
    } else {
      c = Container{TWON_ARRAY, TWTY_UINT16, {{CAP_SUPPORTEDCAPS, {}}}};
      for (const CapabilityRow& row : fRows) c.items.push_back({double(row.cap), {}});
    }
  } else {
    const CapabilityRow* row = Find(capability.Cap);
    if (row == nullptr) return Reply::Failure(TWCC_CAPUNSUPPORTED);
    if (msg == MSG_QUERYSUPPORT) {
      int32_t flags = kQueryGet | kQueryGetCurrent | kQueryGetDefault;
      if (row->set) flags |= kQuerySet | kQueryReset;
      c = Container{TWON_ONEVALUE, TWTY_INT32, {{double(flags), {}}}};
    } else {
      c = Describe(*row, msg);
    }
  }
  capability.ConType = c.conType;
  capability.hContainer = BuildContainer(fMemory, c);
  return Reply::Success();
}

Reply Capabilities::GetRaw(const RawAnswer& raw, TW_CAPABILITY& capability) const {
  korvel::source::HandedBlock block(fMemory, raw.bytes.size());
  {
    const korvel::source::BlockLock lock(fMemory, block.Handle(), raw.bytes.size());
    std::memcpy(lock.Bytes().data(), raw.bytes.data(), raw.bytes.size());
  }
  capability.ConType = raw.conType;
  capability.hContainer = block.Release();
  return Reply::Success();
}

std::optional<Capabilities::Accepted> Capabilities::Accept(const CapabilityRow& row,
                                                           const Choices& choices,
                                                           double value) const {
  if (row.itemType == TWTY_BOOL) return Accepted{value != 0 ? 1.0 : 0.0, true};
  switch (row.shape) {
    case Shape::enumeration: {
      if (choices.items.empty()) return std::nullopt;
      for (double item : choices.items) {
        if (Same(item, value)) return Accepted{item, true};
      }
      // Numeric scales (resolutions) take the nearest offered value.
      const auto [low, high] = std::ranges::minmax(choices.items);
      if (row.itemType != TWTY_FIX32 || value < low || value > high) return std::nullopt;
      double nearest = choices.items.front();
      for (double item : choices.items) {
        if (std::fabs(item - value) < std::fabs(nearest - value)) nearest = item;
      }
      return Accepted{nearest, false};
    }
    case Shape::range: {
      if (value < choices.minValue - kTolerance || value > choices.maxValue + kTolerance) {
        return std::nullopt;
      }
      const double step = choices.stepSize > 0 ? choices.stepSize : 1;
      const double snapped =
          std::clamp(choices.minValue + std::round((value - choices.minValue) / step) * step,
                     choices.minValue, choices.maxValue);
      return Accepted{snapped, Same(snapped, value)};
    }
    default:
      return Accepted{value, true};
  }
}

Reply Capabilities::Apply(const CapabilityRow& row, const CapValue& value) {
  if (IsStringType(row.itemType)) {
    return row.set(fSettings, value) ? Reply::Success() : Reply::Failure(TWCC_BADVALUE);
  }
  if (row.itemType == TWTY_FRAME) {
    // The device keeps a frame inside its area: what it kept tells the rounding.
    Settings changed = fSettings;
    if (!row.set(changed, value)) return Reply::Failure(TWCC_BADVALUE);
    fSettings = changed;
    return Same(row.get(fSettings).frame, value.frame) ? Reply::Success()
                                                       : Reply::Code(TWRC_CHECKSTATUS);
  }
  const auto accepted = Accept(row, ChoicesOf(row), value.number);
  if (!accepted) return Reply::Failure(TWCC_BADVALUE);
  Settings changed = fSettings;
  if (!row.set(changed, {accepted->value, {}})) return Reply::Failure(TWCC_BADVALUE);
  fSettings = changed;
  return accepted->exact ? Reply::Success() : Reply::Code(TWRC_CHECKSTATUS);
}

Reply Capabilities::SetValue(uint16_t cap, const CapValue& value) {
  const CapabilityRow* row = Find(cap);
  if (row == nullptr) return Reply::Failure(TWCC_CAPUNSUPPORTED);
  if (!row->set) return Reply::Failure(TWCC_CAPBADOPERATION);
  return Apply(*row, value);
}

Reply Capabilities::SetEnumeration(const CapabilityRow& row, const Container& c) {
  if (row.shape != Shape::enumeration || c.items.empty()) return Reply::Failure(TWCC_BADVALUE);
  const Choices native = row.choices(fSettings);
  Constraint constraint;
  bool exact = true;
  for (const CapValue& item : c.items) {
    const auto accepted = Accept(row, native, item.number);
    if (!accepted) return Reply::Failure(TWCC_BADVALUE);
    exact = exact && accepted->exact;
    constraint.items.push_back(accepted->value);
  }
  double current = row.get(fSettings).number;
  if (c.currentIndex < constraint.items.size()) {
    current = constraint.items[c.currentIndex];
  } else if (std::ranges::none_of(constraint.items, [&](double v) { return Same(v, current); })) {
    current = constraint.items.front();
    exact = false;
  }
  const auto previous = fConstraints;
  fConstraints[row.cap] = constraint;
  const Reply reply = Apply(row, {current, {}});
  if (reply.rc == TWRC_FAILURE) {
    fConstraints = previous;
    return reply;
  }
  return exact ? reply : Reply::Code(TWRC_CHECKSTATUS);
}

Reply Capabilities::SetRange(const CapabilityRow& row, const Container& c) {
  if (row.shape != Shape::range) return Reply::Failure(TWCC_BADVALUE);
  const Choices native = row.choices(fSettings);
  if (c.minValue > c.maxValue || c.minValue < native.minValue - kTolerance ||
      c.maxValue > native.maxValue + kTolerance) {
    return Reply::Failure(TWCC_BADVALUE);
  }
  const auto previous = fConstraints;
  fConstraints[row.cap] = Constraint{{}, c.minValue, c.maxValue};
  const double current = std::clamp(c.currentValue, c.minValue, c.maxValue);
  Reply reply = Apply(row, {current, {}});
  if (reply.rc == TWRC_FAILURE) {
    fConstraints = previous;
    return reply;
  }
  return Same(current, c.currentValue) ? reply : Reply::Code(TWRC_CHECKSTATUS);
}

Reply Capabilities::Set(const TW_CAPABILITY& capability, korvel::source::RequestNotes& line) {
  const CapabilityRow* row = Find(capability.Cap);
  const std::optional<Container> c = ReadContainer(fMemory, capability);
  if (c) JournalContainer(*c, line);
  if (row == nullptr && capability.Cap == CAP_SUPPORTEDCAPS &&
      !fProfile.Refuses(CAP_SUPPORTEDCAPS)) {
    return Reply::Failure(TWCC_CAPBADOPERATION);
  }
  if (row == nullptr) return Reply::Failure(TWCC_CAPUNSUPPORTED);
  if (!row->set) return Reply::Failure(TWCC_CAPBADOPERATION);
  if (std::ranges::find(fProfile.refusedSets, row->cap) != fProfile.refusedSets.end()) {
    return Reply::Failure(TWCC_BADVALUE);
  }
  if (std::ranges::find(fProfile.ignoredSets, row->cap) != fProfile.ignoredSets.end()) {
    return Reply::Success();
  }
  const bool frame = row->itemType == TWTY_FRAME;
  if (!c || IsStringType(c->itemType) != IsStringType(row->itemType) ||
      (c->itemType == TWTY_FRAME) != frame ||
      !(IsStringType(c->itemType) || IsNumericType(c->itemType) || frame)) {
    return Reply::Failure(TWCC_BADVALUE);
  }
  if (frame && c->conType != TWON_ONEVALUE) return Reply::Failure(TWCC_BADVALUE);
  switch (c->conType) {
    case TWON_ONEVALUE:
      return Apply(*row, c->items.front());
    case TWON_ENUMERATION:
      return SetEnumeration(*row, *c);
    case TWON_RANGE:
      return SetRange(*row, *c);
    default:
      return Reply::Failure(TWCC_BADVALUE);
  }
}

Reply Capabilities::Reset(TW_CAPABILITY& capability) {
  const CapabilityRow* row = Find(capability.Cap);
  if (row == nullptr) return Reply::Failure(TWCC_CAPUNSUPPORTED);
  if (!row->set) return Reply::Failure(TWCC_CAPBADOPERATION);
  fConstraints.erase(row->cap);
  Settings changed = fSettings;
  row->set(changed, DefaultOf(*row));
  fSettings = changed;
  return Get(MSG_GET, capability);
}

std::vector<std::pair<uint16_t, CapValue>> Capabilities::CurrentValues() const {
  std::vector<std::pair<uint16_t, CapValue>> values;
  // The frame is kept on a line of its own.
  for (const CapabilityRow& row : fRows) {
    if (row.set && row.itemType != TWTY_FRAME) values.emplace_back(row.cap, row.get(fSettings));
  }
  return values;
}

void JournalContainer(const Container& c, korvel::source::RequestNotes& line) {
  line.Add("con", ContainerName(c.conType));
  line.Add("type", ItemTypeName(c.itemType));
  std::string items;
  for (const CapValue& item : c.items) {
    if (!items.empty()) items += ',';
    items += ValueText(c.itemType, item);
  }
  switch (c.conType) {
    case TWON_ONEVALUE:
      line.Add("value", items);
      break;
    case TWON_ENUMERATION:
      line.Add("values", items);
      line.Add("current", c.currentIndex);
      line.Add("default", c.defaultIndex);
      break;
    case TWON_ARRAY:
      line.Add("values", items);
      break;
    default:
      line.Add("min", NumberText(c.itemType, c.minValue));
      line.Add("max", NumberText(c.itemType, c.maxValue));
      line.Add("step", NumberText(c.itemType, c.stepSize));
      line.Add("default", NumberText(c.itemType, c.defaultValue));
      line.Add("current", NumberText(c.itemType, c.currentValue));
      break;
  }
}

}  // namespace vscan
