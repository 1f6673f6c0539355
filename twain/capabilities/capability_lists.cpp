// Reading a capability into a value list and sending a changed list back.
#include <cstdint>
#include <functional>

#include "twain/capabilities/capability_primitives.h"
#include "twain/capabilities/capability_trace.h"
#include "twain/capabilities/fix32.h"
#include "twain/connection/connection.h"
#include "twain/connection/global_block.h"
#include "twain/connection/trace_log.h"

using korvel::gmem::TGlobalBlock;
using korvel::gmem::TLockedBlock;

namespace {

// Items begin right after the fixed header. With TWAIN's two-byte packing that is 6 bytes for an
// array and 14 for an enumeration, which also carries a current and a default index.
constexpr size_t kArrayItems = twain::kArrayHeaderSize;
constexpr size_t kEnumItems = twain::kEnumerationHeaderSize;

// How one kind of list reads its items and range from container fields.
template <typename T>
struct TListCodec {
  const char* routine;
  const char* beginText;
  // Stride in bytes between items inside the container, 4 for FIX32 and 2 for UINT16. It must
  // match what item reads.
  size_t itemSize;
  // Item i of an array or enumeration.
  std::function<T(const TLockedBlock&, size_t offset)> item;
  // A 32-bit field of a one-value or range container.
  std::function<T(uint32_t field)> field;
  // Decides whether an enumeration with zero items counts as a good answer or a failed one.
  bool emptyEnumerationOk;
  // Applied to the single value of a one-value container.
  std::function<T(T)> adjustOne;
};

// Reads the count, checks that so many items fit the block, and only then sizes and fills the
// list. The codec's item readers ignore the result of their own reads, so they depend on this
// check.
template <typename T>
bool ReadItems(const TLockedBlock& block, TKVValueList<T>& list, const TListCodec<T>& codec,
               size_t countOffset, size_t itemsOffset, uint32_t& count) {
  if (!block.Read32(countOffset, count)) return false;
  // Must come before SetCount, because the count is the source's word alone. Three UINT16 items in
  // an array need 6 + 3 * 2 = 12 bytes, and a shorter block is refused here.
  if (!block.Fits(itemsOffset, count, codec.itemSize)) return false;
  list.SetCount(static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count; ++i) {
    list.SetItems(static_cast<int32_t>(i), codec.item(block, itemsOffset + i * codec.itemSize));
  }
  return true;
}

// Fills the items and then picks the current value by index, as the container stores a position
// and not a value. With items 100, 200, 300 and index 1, the current value becomes 200.
template <typename T>
bool ReadEnumeration(const TLockedBlock& block, TKVValueList<T>& list, const TListCodec<T>& codec) {
  uint32_t count = 0;
  uint32_t current = 0;
  if (!block.Read32(6, current)) return false;
  if (!ReadItems(block, list, codec, 2, kEnumItems, count)) return false;
  // Tested before the index, since with no items even index 0 would fail the next check.
  if (count == 0) return codec.emptyEnumerationOk;
  // A current index outside the items is a malformed answer.
  if (current >= count) return false;
  list.SetCurrentValue(list.Items(static_cast<int32_t>(current)));
  return true;
}

// Chooses the layout by container type. It may return false with the list partly filled, which
// ReadList then clears.
template <typename T>
bool ReadContainer(uint16_t conType, const TLockedBlock& block, TKVValueList<T>& list,
                   const TListCodec<T>& codec) {
  uint32_t a = 0, b = 0, c = 0, d = 0;
  switch (conType) {
    case twain::TWON_ARRAY: {
      uint32_t count = 0;
      // An array has no current index, so only the items are set and the list's current value is
      // not touched.
      return ReadItems(block, list, codec, 2, kArrayItems, count);
    }
    case twain::TWON_ENUMERATION:
      return ReadEnumeration(block, list, codec);
    case twain::TWON_ONEVALUE:
      if (!block.Read32(2, a)) return false;
      list.SetCount(1);
      // The adjusted value is stored as the single item and then copied from there, so item and
      // current value agree.
      list.SetItems(0, codec.adjustOne(codec.field(a)));
      list.SetCurrentValue(list.Items(0));
      return true;
    case twain::TWON_RANGE:
      // Reads minimum, maximum, step and current value. The default value at offset 14 is passed
      // over. All four reads must succeed before the list is changed.
      if (!block.Read32(2, a) || !block.Read32(6, b) || !block.Read32(10, c) ||
          !block.Read32(18, d)) {
        return false;
      }
      list.SetRangeMin(codec.field(a));
      list.SetRangeMax(codec.field(b));
      list.SetRangeStep(codec.field(c));
      list.SetCurrentValue(codec.field(d));
      return true;
    default:
      return false;
  }
}

template <typename T>
bool ReadList(TGrec& g, uint16_t cap, TKVValueList<T>& list, const TListCodec<T>& codec) {
  twain::TW_CAPABILITY rec{};
  if (!GetCapability(g, cap, rec)) return false;
  list.Clear();
  KVTW_Log(codec.routine, codec.beginText);
  bool ok = false;
  {
    TGlobalBlock owned(static_cast<HGLOBAL>(rec.hContainer), g.Memory);
    TLockedBlock block(owned.Handle(), g.Memory);
    ok = block.Locked() && ReadContainer(rec.ConType, block, list, codec);
  }
  // A malformed answer leaves nothing half read.
  if (!ok) list.Clear();
  KVTW_LogResult(codec.routine, ok);
  return ok;
}

// A failed read would give 0.0, but ReadItems has already checked that the offset lies inside the
// block.
double Fix32Item(const TLockedBlock& block, size_t offset) {
  uint32_t raw = 0;
  block.Read32(offset, raw);
  return DoubleFromFIX32(korvel::fix32::FromItem(raw));
}

int32_t Uint16Item(const TLockedBlock& block, size_t offset) {
  uint16_t raw = 0;
  block.Read16(offset, raw);
  return raw;
}

// Sends one container of the given type through MSG_SET; filled by fill.
bool SendContainer(TGrec& g, twain::TW_CAPABILITY& rec, uint16_t conType, size_t bytes,
                   const std::function<bool(TLockedBlock&)>& fill) {
  TGlobalBlock container = TGlobalBlock::Allocate(bytes, g.Memory);
  bool filled = false;
  {
    TLockedBlock block(container.Handle(), g.Memory);
    filled = block.Locked() && fill(block);
  }
  if (!filled) return false;
  rec.ConType = conType;
  rec.hContainer = container.Handle();
  KVTW_DS(g, twain::DG_CONTROL, twain::DAT_CAPABILITY, twain::MSG_SET, &rec);
  return g.rc == twain::TWRC_SUCCESS;
}

// How one kind of list writes its items.
template <typename T>
struct TListWriter {
  const char* routine;
  const char* beginText;
  uint16_t itemType;
  size_t itemSize;
  std::function<bool(TLockedBlock&, size_t offset, T value)> putItem;
  std::function<uint32_t(T value)> field;
  // When false, a changed range is left out of the sending.
  bool sendsRange;
};

template <typename T>
bool WriteList(TGrec& g, uint16_t cap, TKVValueList<T>& list, const TListWriter<T>& writer) {
  bool result = true;
  korvel::engine::LogCapabilityName(writer.routine, cap);
  twain::TW_CAPABILITY rec{};
  if (!GetCapability(g, cap, rec)) return false;
  KVTW_Log(writer.routine, writer.beginText);
  TGlobalBlock(static_cast<HGLOBAL>(rec.hContainer), g.Memory).Free();
  rec.Cap = cap;
  const TKVListChanges changed = list.Changed();
  if (changed.Contains(kvlItems)) {
    const int32_t count = list.Count();
    const int32_t index = list.IndexOf(list.CurrentValue());
    result = SendContainer(
        g, rec, twain::TWON_ENUMERATION, static_cast<size_t>(count) * writer.itemSize + 16,
        [&](TLockedBlock& b) {
          bool ok = b.Write16(0, writer.itemType) && b.Write32(2, static_cast<uint32_t>(count)) &&
                    b.Write32(6, static_cast<uint32_t>(index));
          for (int32_t i = 0; ok && i < count; ++i) {
            ok = writer.putItem(b, kEnumItems + i * writer.itemSize, list.Items(i));
          }
          return ok;
        });
  }
  if (changed.Contains(kvlCurrentValue)) {
    const T current = list.CurrentValue();
    result = SendContainer(
        g, rec, twain::TWON_ONEVALUE, sizeof(twain::TW_ONEVALUE), [&](TLockedBlock& b) {
          return b.Write16(0, writer.itemType) && b.Write32(2, writer.field(current));
        });
  }
  if (writer.sendsRange && changed.Contains(kvlRange)) {
    const T current = list.CurrentValue();
    result =
        SendContainer(g, rec, twain::TWON_RANGE, sizeof(twain::TW_RANGE), [&](TLockedBlock& b) {
          return b.Write16(0, writer.itemType) && b.Write32(2, writer.field(list.RangeMin())) &&
                 b.Write32(6, writer.field(list.RangeMax())) &&
                 b.Write32(10, writer.field(list.RangeStep())) &&
                 b.Write32(18, writer.field(current));
        });
  }
  KVTW_LogResult(writer.routine, result);
  return result;
}

// Packs a double into the 32-bit form a container field holds. 1.5 becomes whole part 1 and
// fraction 32768 out of 65536.
uint32_t Fix32Field(double value) { return korvel::fix32::ToItem(DoubleToFIX32(value)); }

}  // namespace

// Decodes 4-byte FIX32 items. An empty enumeration counts as a failure here, unlike in
// GetUINT16asInteger.
bool GetFix32asDouble(TGrec& g, uint16_t cap, TKVDoubleList& list) {
  const TListCodec<double> codec{
      "GetFix32asDouble",
      "begin",
      4,
      Fix32Item,
      [](uint32_t field) { return DoubleFromFIX32(korvel::fix32::FromItem(field)); },
      false,
      [cap](double value) {
        // A negative resolution in a one-value container is replaced, so -1.0 is stored as 300.0.
        // Enumerations and ranges do not pass through this step.
        const bool resolution = cap == twain::ICAP_XRESOLUTION || cap == twain::ICAP_YRESOLUTION;
        return resolution && value < 0 ? 300.0 : value;
      }};
  return ReadList<double>(g, cap, list, codec);
}

// One-value and range fields are 32 bits wide, but a UINT16 uses only the low half. The mask drops
// the rest, so 0xABCD0002 gives 2.
bool GetUINT16asInteger(TGrec& g, uint16_t cap, TKVIntegerList& list) {
  const TListCodec<int32_t> codec{
      "GetUINT16asInteger",
      "Begin",
      2,
      Uint16Item,
      [](uint32_t field) { return static_cast<int32_t>(field & 0xFFFF); },
      true,
      [](int32_t value) { return value; }};
  return ReadList<int32_t>(g, cap, list, codec);
}

// Items and single fields share Fix32Field, so a value is encoded the same way in all three
// container types.
bool SetDoubleAsFIX32Capability(TGrec& g, uint16_t cap, TKVDoubleList& list) {
  const TListWriter<double> writer{"SetDoubleAsFIX32Capability",
                                   "begin",
                                   twain::TWTY_FIX32,
                                   4,
                                   [](TLockedBlock& b, size_t offset, double value) {
                                     return b.Write32(offset, Fix32Field(value));
                                   },
                                   Fix32Field,
                                   true};
  return WriteList<double>(g, cap, list, writer);
}

// Items are narrowed to 16 bits to match the 2-byte stride, while the one-value field is written
// as 32 bits. Ranges are not sent for integer lists.
bool SetIntegerAsUINT16Capability(TGrec& g, uint16_t cap, TKVIntegerList& list) {
  const TListWriter<int32_t> writer{"SetIntegerAsUINT16Capability",
                                    "Begin",
                                    twain::TWTY_UINT16,
                                    2,
                                    [](TLockedBlock& b, size_t offset, int32_t value) {
                                      return b.Write16(offset, static_cast<uint16_t>(value));
                                    },
                                    [](int32_t value) { return static_cast<uint32_t>(value); },
                                    false};
  return WriteList<int32_t>(g, cap, list, writer);
}
