// Single-value readers and writers of one capability.
#include <cstring>
#include <functional>
#include <string>

#include "twain/capabilities/capability_names.h"
#include "twain/capabilities/capability_primitives.h"
#include "twain/capabilities/capability_trace.h"
#include "twain/capabilities/fix32.h"
#include "twain/connection/connection.h"
#include "twain/connection/global_block.h"
#include "twain/connection/trace_log.h"

using korvel::gmem::TGlobalBlock;
using korvel::gmem::TLockedBlock;

namespace {

// The 16-bit item type fills the first two bytes of a container, so the value of a one-value
// container and the item count of an enumeration both start at offset 2.
constexpr size_t kItemOffset = 2;
constexpr size_t kEnumItemsOffset = twain::kEnumerationHeaderSize;
constexpr size_t kNumItemsOffset = 2;

// Takes the value from a locked container; false when the container is not of
// an accepted kind or does not hold what its header says.
using TValueTaker = std::function<bool(uint16_t conType, const TLockedBlock& block)>;

// The frame of every single-value reader: ask, take, free, trace a failure.
bool ReadOne(TGrec& g, uint16_t cap, const char* routine, const TValueTaker& take) {
  twain::TW_CAPABILITY rec{};
  bool ok = false;
  if (GetCapability(g, cap, rec)) {
    TGlobalBlock owned(static_cast<HGLOBAL>(rec.hContainer), g.Memory);
    TLockedBlock block(owned.Handle(), g.Memory);
    ok = block.Locked() && take(rec.ConType, block);
  }
  if (!ok) KVTW_Log(routine, "FAILED for " + std::to_string(cap));
  return ok;
}

// Always reads the full 32 bits, whatever the item type. Each caller narrows the result to the
// width it expects.
bool ReadOneValueItem(const TLockedBlock& block, uint32_t& item) {
  return block.Read32(kItemOffset, item);
}

// The frame of every single-value writer: ask, then send a one-value container.
bool WriteOne(TGrec& g, uint16_t cap, const char* routine, uint16_t itemType, uint32_t item) {
  korvel::engine::LogCapabilityName(routine, cap);
  twain::TW_CAPABILITY rec{};
  if (!GetCapability(g, cap, rec)) return false;
  TGlobalBlock(static_cast<HGLOBAL>(rec.hContainer), g.Memory).Free();
  rec.Cap = cap;
  KVTW_Log(routine, "begin");
  rec.ConType = twain::TWON_ONEVALUE;
  TGlobalBlock container = TGlobalBlock::Allocate(sizeof(twain::TW_ONEVALUE), g.Memory);
  bool ok = false;
  {
    TLockedBlock block(container.Handle(), g.Memory);
    ok = block.Write16(0, itemType) && block.Write32(kItemOffset, item);
  }
  if (ok) {
    rec.hContainer = container.Handle();
    KVTW_DS(g, twain::DG_CONTROL, twain::DAT_CAPABILITY, twain::MSG_SET, &rec);
    ok = g.rc == twain::TWRC_SUCCESS;
  }
  container.Free();
  KVTW_LogResult(routine, ok);
  return ok;
}

}  // namespace

// Leaves the choice of container to the source, which is why the readers must look at ConType
// before decoding. The handle starts as null so that no earlier one is mistaken for an answer.
bool GetCapability(TGrec& g, uint16_t cap, twain::TW_CAPABILITY& out) {
  out.Cap = cap;
  out.ConType = twain::TWON_DONTCARE16;
  out.hContainer = nullptr;
  korvel::engine::LogCapabilityName("GetCapability", cap);
  const bool ok = KVTW_DS(g, twain::DG_CONTROL, twain::DAT_CAPABILITY, twain::MSG_GET, &out);
  KVTW_LogResult("GetCapability", ok);
  return ok;
}

uint16_t GetCapabilityType(TGrec& g, uint16_t cap) {
  twain::TW_CAPABILITY rec{};
  if (!GetCapability(g, cap, rec)) return 0xFFFF;
  KVTW_Log("GetCapabilityType", "begin");
  uint16_t type = 0xFFFF;
  {
    TGlobalBlock owned(static_cast<HGLOBAL>(rec.hContainer), g.Memory);
    TLockedBlock block(owned.Handle(), g.Memory);
    switch (rec.ConType) {
      case twain::TWON_ARRAY:
      case twain::TWON_ENUMERATION:
      case twain::TWON_ONEVALUE:
      case twain::TWON_RANGE:
        if (!block.Read16(0, type)) type = 0xFFFF;
        break;
      default:
        break;
    }
  }
  KVTW_LogResult("GetCapabilityType", type != 0xFFFF);
  return type;
}

bool GetOneBool(TGrec& g, uint16_t cap, bool& value) {
  return ReadOne(g, cap, "GetOneBool", [&](uint16_t conType, const TLockedBlock& block) {
    if (conType == twain::TWON_ONEVALUE) {
      uint32_t item = 0;
      if (!ReadOneValueItem(block, item)) return false;
      // Only the low 16 bits belong to a TWAIN bool. Testing all 32 would turn 0xCCCC0000 into
      // true through its unused half.
      value = (item & 0xFFFF) != 0;
      return true;
    }
    // Some answers wrap the bool in an enumeration. With exactly one item that item is the value,
    // and it is read as 16 bits from the start of the item list.
    if (conType == twain::TWON_ENUMERATION) {
      uint32_t count = 0;
      if (!block.Read32(kNumItemsOffset, count)) return false;
      // Returns true with value unchanged, so GetOneBoolOrDefault then keeps what the field held
      // and does not apply its fallback.
      if (count != 1) return true;  // more than one choice: nothing to take
      uint16_t first = 0;
      if (!block.Read16(kEnumItemsOffset, first)) return false;
      value = first != 0;
      return true;
    }
    return false;
  });
}

void GetOneBoolOrDefault(TGrec& g, uint16_t cap, bool& value, bool fallback) {
  if (!GetOneBool(g, cap, value)) value = fallback;
}

// The low half is taken as unsigned, so 0xFFFF gives 65535.
bool GetOneUINT16(TGrec& g, uint16_t cap, int32_t& value) {
  return ReadOne(g, cap, "GetOneUINT16", [&](uint16_t conType, const TLockedBlock& block) {
    uint32_t item = 0;
    if (conType != twain::TWON_ONEVALUE || !ReadOneValueItem(block, item)) return false;
    value = static_cast<uint16_t>(item & 0xFFFF);
    return true;
  });
}

// The cast through int16_t carries the sign into the wider result, so 0xFFFF gives -1 here and not
// 65535.
bool GetOneINT16(TGrec& g, uint16_t cap, int32_t& value) {
  return ReadOne(g, cap, "GetOneINT16", [&](uint16_t conType, const TLockedBlock& block) {
    uint32_t item = 0;
    if (conType != twain::TWON_ONEVALUE || !ReadOneValueItem(block, item)) return false;
    value = static_cast<int16_t>(static_cast<uint16_t>(item & 0xFFFF));
    return true;
  });
}

// Uses all 32 bits, so 0xFFFFFFFE gives -2.
bool GetOneINT32(TGrec& g, uint16_t cap, int32_t& value) {
  return ReadOne(g, cap, "GetOneINT32", [&](uint16_t conType, const TLockedBlock& block) {
    uint32_t item = 0;
    if (conType != twain::TWON_ONEVALUE || !ReadOneValueItem(block, item)) return false;
    value = static_cast<int32_t>(item);
    return true;
  });
}

bool GetOneFIX32asDouble(TGrec& g, uint16_t cap, double& value) {
  twain::TW_CAPABILITY rec{};
  if (!GetCapability(g, cap, rec)) return false;
  KVTW_Log("GetOneFIX32asDouble", "begin");
  bool ok = false;
  {
    TGlobalBlock owned(static_cast<HGLOBAL>(rec.hContainer), g.Memory);
    TLockedBlock block(owned.Handle(), g.Memory);
    uint32_t item = 0;
    if (rec.ConType == twain::TWON_ONEVALUE && ReadOneValueItem(block, item)) {
      value = DoubleFromFIX32(korvel::fix32::FromItem(item));
      ok = true;
    }
  }
  KVTW_LogResult("GetOneFIX32asDouble", ok);
  return ok;
}

void GetOneFIX32asDoubleOrDefault(TGrec& g, uint16_t cap, double& value, double fallback) {
  if (!GetOneFIX32asDouble(g, cap, value)) value = fallback;
}

bool GetOneString(TGrec& g, uint16_t cap, std::string& value) {
  twain::TW_CAPABILITY rec{};
  if (!GetCapability(g, cap, rec)) return false;
  TGlobalBlock owned(static_cast<HGLOBAL>(rec.hContainer), g.Memory);
  TLockedBlock block(owned.Handle(), g.Memory);
  // A block that ends before the text holds an empty one.
  if (!block.Fits(kItemOffset, 0, 1)) {
    value.clear();
    return true;
  }
  const char* text = reinterpret_cast<const char*>(block.Data()) + kItemOffset;
  value.assign(text, strnlen(text, block.Size() - kItemOffset));
  return true;
}

bool SetOneBoolCapability(TGrec& g, uint16_t cap, bool value) {
  return WriteOne(g, cap, "SetOneBoolCapability", twain::TWTY_BOOL, value ? 1 : 0);
}

bool SetOneUINT16Capability(TGrec& g, uint16_t cap, uint16_t value) {
  return WriteOne(g, cap, "SetOneUINT16Capability", twain::TWTY_UINT16, value);
}

// Going through uint16_t keeps the upper half of the item zero. -1 is sent as 0x0000FFFF, where a
// direct widening would give 0xFFFFFFFF.
bool SetOneINT16Capability(TGrec& g, uint16_t cap, int16_t value) {
  return WriteOne(g, cap, "SetOneINT16Capability", twain::TWTY_INT16, static_cast<uint16_t>(value));
}

bool SetOneINT32Capability(TGrec& g, uint16_t cap, int32_t value) {
  return WriteOne(g, cap, "SetOneINT32Capability", twain::TWTY_INT32, static_cast<uint32_t>(value));
}

// Sends the FIX32 as its packed 32-bit form, the counterpart of the FromItem step in
// GetOneFIX32asDouble.
bool SetOneDoubleAsFIX32Capability(TGrec& g, uint16_t cap, double value) {
  return WriteOne(g, cap, "SetOneDoubleAsFIX32Capability", twain::TWTY_FIX32,
                  korvel::fix32::ToItem(DoubleToFIX32(value)));
}
