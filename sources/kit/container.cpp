/*
 * Converts between the packed memory layouts of TWAIN containers and Container values, which hold
 * numbers as doubles. On the way in, ReadContainer locks the block, settles how many bytes may be
 * read and passes them to Parse, which checks the item type and the length before it loads items.
 * On the way out, BuildContainer allocates what ContainerSize computes and fills it at the same
 * offsets. Both directions rest on ItemSize, so a new item type needs its size there and matching
 * cases in the load and store helpers.
 */
#include "sources/kit/container.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace korvel::source {
namespace {

using namespace twain;

// Zero marks an item type that is not handled: Parse refuses it before ReadItems divides by the
// size. For strings this is the whole fixed field, not the length of the text in it.
size_t ItemSize(uint16_t itemType) {
  switch (itemType) {
    case TWTY_INT8:
    case TWTY_UINT8:
      return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
      return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32:
      return 4;
    case TWTY_FRAME:
      return sizeof(TW_FRAME);
    case TWTY_STR32:
      return sizeof(TW_STR32);
    case TWTY_STR64:
      return 66;
    case TWTY_STR128:
      return 130;
    case TWTY_STR255:
      return sizeof(TW_STR255);
    default:
      return 0;
  }
}

// Bytes of the item of a TW_ONEVALUE: numbers sit in the 32-bit Item,
// strings and frames follow the item type whole.
size_t OneValueItemSize(uint16_t itemType) {
  // An INT16 therefore takes 2 + 4 = 6 bytes as a whole ONEVALUE, while as an array item it takes
  // only 2.
  return IsStringType(itemType) || itemType == TWTY_FRAME ? ItemSize(itemType) : sizeof(TW_UINT32);
}

// Copies bytes instead of casting the pointer, because items are packed: the item of a ONEVALUE
// starts at offset 2, where a 32-bit value need not be aligned.
template <class T>
T Load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T>
void Store(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

double LoadNumber(uint16_t itemType, const uint8_t* at) {
  switch (itemType) {
    case TWTY_INT8:
      return Load<int8_t>(at);
    case TWTY_UINT8:
      return Load<uint8_t>(at);
    case TWTY_INT16:
      return Load<int16_t>(at);
    case TWTY_UINT16:
    case TWTY_BOOL:
      return Load<uint16_t>(at);
    case TWTY_INT32:
      return Load<int32_t>(at);
    case TWTY_UINT32:
      return Load<uint32_t>(at);
    case TWTY_FIX32: {
      const auto fix = Load<TW_FIX32>(at);
      return FromFix32(fix);
    }
    default:
      return 0;
  }
}

// The conversion to a whole number drops the fraction toward zero, so 2.9 is stored as 2; only
// FIX32 works from the double itself and keeps its fraction.
void StoreNumber(uint16_t itemType, uint8_t* at, double value) {
  // Whole numbers wrap into their field, so -1 in an unsigned item is all ones.
  const auto whole = static_cast<int64_t>(value);
  switch (itemType) {
    case TWTY_INT8:
      Store(at, static_cast<int8_t>(whole));
      break;
    case TWTY_UINT8:
      Store(at, static_cast<uint8_t>(whole));
      break;
    case TWTY_INT16:
      Store(at, static_cast<int16_t>(whole));
      break;
    case TWTY_UINT16:
    case TWTY_BOOL:
      Store(at, static_cast<uint16_t>(whole));
      break;
    case TWTY_INT32:
      Store(at, static_cast<int32_t>(whole));
      break;
    case TWTY_UINT32:
      Store(at, static_cast<uint32_t>(whole));
      break;
    case TWTY_FIX32: {
      Store(at, ToFix32(value));
      break;
    }
    default:
      break;
  }
}

CapValue LoadItem(uint16_t itemType, const uint8_t* at) {
  if (itemType == TWTY_FRAME) {
    // The edges lie as four FIX32 values in the order left, top, right, bottom, which StoreItem
    // must keep to as well.
    const auto edge = [at](size_t i) { return LoadNumber(TWTY_FIX32, at + i * sizeof(TW_FIX32)); };
    return CapValue(FrameValue{edge(0), edge(1), edge(2), edge(3)});
  }
  if (!IsStringType(itemType)) return {LoadNumber(itemType, at), {}};
  const size_t size = ItemSize(itemType);
  const char* text = reinterpret_cast<const char*>(at);
  // The search for the terminator stops at the end of the field, so a text that fills it
  // completely does not run into the next item.
  return {0, std::string(text, strnlen(text, size))};
}

void StoreItem(uint16_t itemType, uint8_t* at, const CapValue& value) {
  if (itemType == TWTY_FRAME) {
    const FrameValue& f = value.frame;
    const double edges[] = {f.left, f.top, f.right, f.bottom};
    for (size_t i = 0; i < 4; ++i) StoreNumber(TWTY_FIX32, at + i * sizeof(TW_FIX32), edges[i]);
    return;
  }
  if (!IsStringType(itemType)) return StoreNumber(itemType, at, value.number);
  const size_t size = ItemSize(itemType);
  // No terminator is written: the block comes zero-filled from Allocate, and at least the last
  // byte of the field is left alone. A STR64 field of 66 bytes takes up to 65 bytes of text, and
  // anything longer is cut.
  std::memcpy(at, value.text.data(), std::min(value.text.size(), size - 1));
}

// Has to match what BuildContainer writes, case by case: an array of three UINT16 items needs its
// header plus 6 bytes, and any type not named here is sized and written as a range.
size_t ContainerSize(const Container& c) {
  const size_t item = ItemSize(c.itemType);
  switch (c.conType) {
    case TWON_ONEVALUE:
      return sizeof(TW_UINT16) + OneValueItemSize(c.itemType);
    case TWON_ENUMERATION:
      return kEnumerationHeaderSize + c.items.size() * item;
    case TWON_ARRAY:
      return kArrayHeaderSize + c.items.size() * item;
    default:
      return sizeof(TW_RANGE);
  }
}

std::optional<Container> ReadItems(Container c, std::span<const uint8_t> bytes, size_t header,
                                   uint32_t count) {
  const size_t item = ItemSize(c.itemType);
  // Callers have checked that the block holds the header, so the subtraction cannot wrap, and they
  // pass a type of nonzero size. Dividing the room avoids an overflow that count * item could
  // have: with 10 bytes left and 4-byte items 10 / 4 = 2 fit, so a count of 3 is refused.
  if (count > (bytes.size() - header) / item) return std::nullopt;
  for (uint32_t i = 0; i < count; ++i)
    c.items.push_back(LoadItem(c.itemType, &bytes[header + i * item]));
  return c;
}

std::optional<Container> Parse(uint16_t conType, std::span<const uint8_t> bytes) {
  if (bytes.size() < sizeof(TW_UINT16)) return std::nullopt;
  Container c;
  c.conType = conType;
  c.itemType = Load<uint16_t>(bytes.data());
  // Must come before the cases below, since ReadItems divides by this size.
  if (ItemSize(c.itemType) == 0) return std::nullopt;
  switch (conType) {
    case TWON_ONEVALUE:
      if (bytes.size() < sizeof(TW_UINT16) + OneValueItemSize(c.itemType)) return std::nullopt;
      c.items.push_back(LoadItem(c.itemType, &bytes[sizeof(TW_UINT16)]));
      return c;
    case TWON_ENUMERATION: {
      if (bytes.size() < kEnumerationHeaderSize) return std::nullopt;
      c.currentIndex = Load<uint32_t>(&bytes[offsetof(TW_ENUMERATION, CurrentIndex)]);
      c.defaultIndex = Load<uint32_t>(&bytes[offsetof(TW_ENUMERATION, DefaultIndex)]);
      const auto count = Load<uint32_t>(&bytes[offsetof(TW_ENUMERATION, NumItems)]);
      return ReadItems(std::move(c), bytes, kEnumerationHeaderSize, count);
    }
    case TWON_ARRAY: {
      if (bytes.size() < kArrayHeaderSize) return std::nullopt;
      const auto count = Load<uint32_t>(&bytes[offsetof(TW_ARRAY, NumItems)]);
      return ReadItems(std::move(c), bytes, kArrayHeaderSize, count);
    }
    case TWON_RANGE:
      // Strings and frames are refused because the range fields of Container are plain doubles.
      if (bytes.size() < sizeof(TW_RANGE) || !IsNumericType(c.itemType)) return std::nullopt;
      c.minValue = LoadNumber(c.itemType, &bytes[offsetof(TW_RANGE, MinValue)]);
      c.maxValue = LoadNumber(c.itemType, &bytes[offsetof(TW_RANGE, MaxValue)]);
      c.stepSize = LoadNumber(c.itemType, &bytes[offsetof(TW_RANGE, StepSize)]);
      c.defaultValue = LoadNumber(c.itemType, &bytes[offsetof(TW_RANGE, DefaultValue)]);
      c.currentValue = LoadNumber(c.itemType, &bytes[offsetof(TW_RANGE, CurrentValue)]);
      return c;
    default:
      return std::nullopt;
  }
}

// Beyond any real capability: a claim above it is not believed.
constexpr uint32_t kMaxClaimedItems = 4096;

// The size a container claims in its header, for a block of memory
// functions that tell no size; the header's own bytes are taken on trust.
size_t ClaimedSize(uint16_t conType, const uint8_t* at) {
  const uint16_t itemType = Load<uint16_t>(at);
  const size_t item = ItemSize(itemType);
  switch (conType) {
    case TWON_ONEVALUE:
      return sizeof(TW_UINT16) + OneValueItemSize(itemType);
    case TWON_ENUMERATION: {
      const auto count = Load<uint32_t>(at + offsetof(TW_ENUMERATION, NumItems));
      // A count above the limit claims the header alone, which makes ReadItems refuse it: for 5000
      // items no room is left after the header, and 5000 > 0. A count of 4096 is still measured in
      // full.
      return kEnumerationHeaderSize + (count <= kMaxClaimedItems ? count * item : 0);
    }
    case TWON_ARRAY: {
      const auto count = Load<uint32_t>(at + offsetof(TW_ARRAY, NumItems));
      return kArrayHeaderSize + (count <= kMaxClaimedItems ? count * item : 0);
    }
    default:
      return sizeof(TW_RANGE);
  }
}

}  // namespace

Container Container::One(uint16_t itemType, double value) {
  return Container{TWON_ONEVALUE, itemType, {{value, {}}}};
}

Container Container::OneFrame(const FrameValue& frame) {
  return Container{TWON_ONEVALUE, TWTY_FRAME, {CapValue(frame)}};
}

Container Container::Enumeration(uint16_t itemType, const std::vector<double>& items,
                                 double current, double fallback) {
  Container c{TWON_ENUMERATION, itemType, {}};
  for (const double item : items) c.items.push_back({item, {}});
  // Compares doubles exactly and takes the first match: in {100, 200, 300} the value 200 gives
  // index 1 and 250 gives 0. An empty list gives 0 too.
  const auto at = [&](double value) {
    const auto found = std::find(items.begin(), items.end(), value);
    return static_cast<uint32_t>(found == items.end() ? 0 : found - items.begin());
  };
  c.currentIndex = at(current);
  c.defaultIndex = at(fallback);
  return c;
}

Container Container::Range(uint16_t itemType, double min, double max, double step, double current,
                           double fallback) {
  Container c{TWON_RANGE, itemType, {}};
  c.minValue = min;
  c.maxValue = max;
  c.stepSize = step;
  c.currentValue = current;
  c.defaultValue = fallback;
  return c;
}

TW_FIX32 ToFix32(double value) {
  // Rounds to the nearest 1/65536 and splits the result into a signed upper and an unsigned lower
  // half. For -0.5 the raw value is -32768, which gives Whole -1 and Frac 32768; FromFix32 adds
  // them up to -1 + 0.5 = -0.5 again.
  const auto raw = static_cast<int32_t>(std::llround(value * 65536.0));
  return TW_FIX32{static_cast<TW_INT16>(raw >> 16), static_cast<TW_UINT16>(raw & 0xFFFF)};
}

double FromFix32(const TW_FIX32& fix) { return fix.Whole + fix.Frac / 65536.0; }

bool IsStringType(uint16_t itemType) {
  return itemType == TWTY_STR32 || itemType == TWTY_STR64 || itemType == TWTY_STR128 ||
         itemType == TWTY_STR255;
}

bool IsNumericType(uint16_t itemType) {
  // The comparison relies on the TWAIN numbering, in which the integer types from INT8 to UINT32
  // come first.
  return itemType <= TWTY_UINT32 || itemType == TWTY_BOOL || itemType == TWTY_FIX32;
}

std::optional<Container> ReadContainer(const EntryPoints& memory, const TW_CAPABILITY& capability) {
  // TW_CAPABILITY carries no size for its block, so 0 is claimed here and replaced below when the
  // memory functions tell none.
  const BlockLock lock(memory, capability.hContainer, 0);
  if (!lock.Locked()) return std::nullopt;
  std::span<const uint8_t> bytes = lock.Bytes();
  if (!memory.Size(capability.hContainer)) {
    bytes = {bytes.data(), ClaimedSize(capability.ConType, bytes.data())};
  }
  // Parse copies numbers and texts into the Container, so the result stays valid after the lock
  // ends on return.
  return Parse(capability.ConType, bytes);
}

TW_HANDLE BuildContainer(const EntryPoints& memory, const Container& c) {
  const size_t size = ContainerSize(c);
  // Declared before the lock so that an exception further down first unlocks the block and then
  // frees it.
  HandedBlock block(memory, size);
  const BlockLock lock(memory, block.Handle(), size);
  uint8_t* at = lock.Bytes().data();
  Store<uint16_t>(at, c.itemType);
  const size_t item = ItemSize(c.itemType);
  switch (c.conType) {
    case TWON_ONEVALUE:
      // Throws std::out_of_range when the container has no item, rather than reading past an empty
      // vector.
      StoreItem(c.itemType, at + sizeof(TW_UINT16), c.items.at(0));
      break;
    case TWON_ENUMERATION:
      Store<uint32_t>(at + offsetof(TW_ENUMERATION, NumItems),
                      static_cast<uint32_t>(c.items.size()));
      Store<uint32_t>(at + offsetof(TW_ENUMERATION, CurrentIndex), c.currentIndex);
      Store<uint32_t>(at + offsetof(TW_ENUMERATION, DefaultIndex), c.defaultIndex);
      for (size_t i = 0; i < c.items.size(); ++i) {
        StoreItem(c.itemType, at + kEnumerationHeaderSize + i * item, c.items[i]);
      }
      break;
    case TWON_ARRAY:
      Store<uint32_t>(at + offsetof(TW_ARRAY, NumItems), static_cast<uint32_t>(c.items.size()));
      for (size_t i = 0; i < c.items.size(); ++i) {
        StoreItem(c.itemType, at + kArrayHeaderSize + i * item, c.items[i]);
      }
      break;
    default:
      StoreNumber(c.itemType, at + offsetof(TW_RANGE, MinValue), c.minValue);
      StoreNumber(c.itemType, at + offsetof(TW_RANGE, MaxValue), c.maxValue);
      StoreNumber(c.itemType, at + offsetof(TW_RANGE, StepSize), c.stepSize);
      StoreNumber(c.itemType, at + offsetof(TW_RANGE, DefaultValue), c.defaultValue);
      StoreNumber(c.itemType, at + offsetof(TW_RANGE, CurrentValue), c.currentValue);
      break;
  }
  // Ownership passes to the caller here; the lock keeps its own copy of the handle and unlocks the
  // block as the function returns.
  return block.Release();
}

}  // namespace korvel::source
