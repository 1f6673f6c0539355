/*
 * Turns capability answers into TWAIN containers in global memory and reads one number back out of
 * an application's container. A CapAnswer holds the values as doubles; BuildContainer sizes a
 * block by its container type, then writes the item type and the fields at fixed byte offsets.
 * RequestedValue goes the other way and checks the block's size before each read. Both take item
 * widths from NumberSize and copy with memcpy, since the packed fields need not be aligned.
 */
#include "sources/sane/container.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sources/sane/global_memory.h"

namespace ksane {
namespace {

using namespace twain;

// Zero marks a type that carries no number here: RequestedValue refuses it, while BuildContainer
// takes a width of one byte instead.
size_t NumberSize(uint16_t itemType) {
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
    default:
      return 0;
  }
}

// Items of one-values and ranges take 4 bytes whatever their type.
void StoreNumber(uint8_t* at, uint16_t itemType, double value, size_t width) {
  uint32_t raw = 0;
  if (itemType == TWTY_FIX32) {
    // FIX32 is a signed whole part plus 65536ths: 1.5 becomes 98304, stored as Whole 1 and Frac
    // 32768. For -0.5 the shift gives Whole -1 with Frac 32768, which LoadNumber adds up to -0.5
    // again.
    const auto fixed = static_cast<int32_t>(std::lround(value * 65536.0));
    const TW_FIX32 f{static_cast<TW_INT16>(fixed >> 16), static_cast<TW_UINT16>(fixed & 0xFFFF)};
    std::memcpy(&raw, &f, sizeof f);
  } else {
    // The step through a signed 64-bit integer keeps negative values in two's complement: -1
    // becomes 0xFFFFFFFF, whose low one or two bytes are -1 as well.
    raw = static_cast<uint32_t>(static_cast<int64_t>(std::llround(value)));
  }
  std::memcpy(at, &raw, width);
}

// The caller must have checked that the whole item lies inside the block.
double LoadNumber(const uint8_t* at, uint16_t itemType) {
  switch (itemType) {
    case TWTY_INT8:
      return static_cast<int8_t>(at[0]);
    case TWTY_UINT8:
      return at[0];
    case TWTY_INT16: {
      int16_t v;
      std::memcpy(&v, at, 2);
      return v;
    }
    case TWTY_UINT16:
    case TWTY_BOOL: {
      uint16_t v;
      std::memcpy(&v, at, 2);
      return v;
    }
    case TWTY_INT32: {
      int32_t v;
      std::memcpy(&v, at, 4);
      return v;
    }
    case TWTY_FIX32: {
      TW_FIX32 f;
      std::memcpy(&f, at, 4);
      return f.Whole + f.Frac / 65536.0;
    }
    default: {
      uint32_t v;
      std::memcpy(&v, at, 4);
      return v;
    }
  }
}

void Store16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }
void Store32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

}  // namespace

CapAnswer CapAnswer::One(uint16_t itemType, double value) {
  CapAnswer a;
  a.itemType = itemType;
  a.items = {value};
  return a;
}

CapAnswer CapAnswer::Enumeration(uint16_t itemType, std::vector<double> items, double current,
                                 double fallback) {
  CapAnswer a;
  a.conType = TWON_ENUMERATION;
  a.itemType = itemType;
  a.items = std::move(items);
  // A value that is not among the items gives index 0. The comparison of doubles is exact, and the
  // search runs over a.items because the parameter has been moved from.
  const auto at = [&](double v) {
    const auto it = std::find(a.items.begin(), a.items.end(), v);
    return static_cast<uint32_t>(it == a.items.end() ? 0 : it - a.items.begin());
  };
  a.currentIndex = at(current);
  a.defaultIndex = at(fallback);
  return a;
}

CapAnswer CapAnswer::Range(uint16_t itemType, double min, double max, double step, double current,
                           double fallback) {
  CapAnswer a;
  a.conType = TWON_RANGE;
  a.itemType = itemType;
  a.minValue = min;
  a.maxValue = max;
  a.stepSize = step;
  a.currentValue = current;
  a.defaultValue = fallback;
  return a;
}

HGLOBAL BuildContainer(const CapAnswer& a) {
  const size_t width = std::max<size_t>(NumberSize(a.itemType), 1);
  size_t size = 0;
  switch (a.conType) {
    case TWON_ONEVALUE:
      size = sizeof(TW_ONEVALUE);
      break;
    case TWON_RANGE:
      size = sizeof(TW_RANGE);
      break;
    case TWON_ENUMERATION:
      size = kEnumerationHeaderSize + width * a.items.size();
      break;
    default:
      size = kArrayHeaderSize + width * a.items.size();
      break;
  }
  // The block comes zero-filled, so bytes that a narrow one-value leaves unwritten read as zero.
  GlobalBlock block(size);
  LockedBlock lock(block.Handle());
  uint8_t* at = lock.Bytes().data();
  Store16(at, a.itemType);
  switch (a.conType) {
    case TWON_ONEVALUE:
      StoreNumber(at + 2, a.itemType, a.items.empty() ? 0 : a.items.front(), width);
      break;
    case TWON_RANGE:
      // After the two-byte item type come five fields of four bytes each. The default stands
      // before the current value here, whereas an enumeration has its current index first.
      StoreNumber(at + 2, a.itemType, a.minValue, 4);
      StoreNumber(at + 6, a.itemType, a.maxValue, 4);
      StoreNumber(at + 10, a.itemType, a.stepSize, 4);
      StoreNumber(at + 14, a.itemType, a.defaultValue, 4);
      StoreNumber(at + 18, a.itemType, a.currentValue, 4);
      break;
    case TWON_ENUMERATION:
      Store32(at + 2, static_cast<uint32_t>(a.items.size()));
      Store32(at + 6, a.currentIndex);
      Store32(at + 10, a.defaultIndex);
      for (size_t i = 0; i < a.items.size(); ++i) {
        StoreNumber(at + kEnumerationHeaderSize + i * width, a.itemType, a.items[i], width);
      }
      break;
    default:
      Store32(at + 2, static_cast<uint32_t>(a.items.size()));
      for (size_t i = 0; i < a.items.size(); ++i) {
        StoreNumber(at + kArrayHeaderSize + i * width, a.itemType, a.items[i], width);
      }
      break;
  }
  // The handle is taken before the lock's destructor runs, so the block is unlocked but not freed
  // when the caller gets it.
  return block.Release();
}

std::optional<double> RequestedValue(const TW_CAPABILITY& capability) {
  LockedBlock lock(static_cast<HGLOBAL>(capability.hContainer));
  const std::span<uint8_t> bytes = lock.Bytes();
  // A handle that cannot be locked gives an empty span and ends here too.
  if (bytes.size() < 2) return std::nullopt;
  uint16_t itemType;
  std::memcpy(&itemType, bytes.data(), 2);
  const size_t width = NumberSize(itemType);
  if (width == 0) return std::nullopt;
  switch (capability.ConType) {
    case TWON_ONEVALUE:
      if (bytes.size() < 2 + width) return std::nullopt;
      return LoadNumber(bytes.data() + 2, itemType);
    case TWON_RANGE:
      if (bytes.size() < sizeof(TW_RANGE)) return std::nullopt;
      return LoadNumber(bytes.data() + 18, itemType);
    case TWON_ENUMERATION: {
      if (bytes.size() < kEnumerationHeaderSize) return std::nullopt;
      uint32_t count, current;
      std::memcpy(&count, bytes.data() + 2, 4);
      std::memcpy(&current, bytes.data() + 6, 4);
      // The count is only the application's claim, so the block's real size must bear it out
      // before the item is read. The 64-bit product matters where size_t has 32 bits: 0x40000000
      // items of 4 bytes would wrap to 0 and pass. With three UINT16 items and current 2, six
      // bytes must follow the header and the item is read 4 bytes into them.
      if (current >= count || kEnumerationHeaderSize + uint64_t{count} * width > bytes.size()) {
        return std::nullopt;
      }
      return LoadNumber(bytes.data() + kEnumerationHeaderSize + size_t{current} * width, itemType);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace ksane
