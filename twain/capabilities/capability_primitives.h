// Reading and writing one capability of the open source at a time, and the
// image layout frame. Every request passes through KVTW_DS.
#pragma once

#include <cstdint>
#include <string>

#include "image/value_lists.h"
#include "twain/connection/grec.h"
#include "twain/protocol/twain_protocol.h"

// MSG_GET of the capability; on success the caller owns out.hContainer.
bool GetCapability(TGrec& g, uint16_t cap, twain::TW_CAPABILITY& out);
// The item type of the current container, 0xFFFF when there is none.
uint16_t GetCapabilityType(TGrec& g, uint16_t cap);

bool GetOneBool(TGrec& g, uint16_t cap, bool& value);
void GetOneBoolOrDefault(TGrec& g, uint16_t cap, bool& value, bool fallback);
bool GetOneUINT16(TGrec& g, uint16_t cap, int32_t& value);
bool GetOneINT16(TGrec& g, uint16_t cap, int32_t& value);
bool GetOneINT32(TGrec& g, uint16_t cap, int32_t& value);
bool GetOneFIX32asDouble(TGrec& g, uint16_t cap, double& value);
void GetOneFIX32asDoubleOrDefault(TGrec& g, uint16_t cap, double& value, double fallback);
bool GetOneString(TGrec& g, uint16_t cap, std::string& value);

// Fill a list from whatever container the source returns.
bool GetFix32asDouble(TGrec& g, uint16_t cap, TKVDoubleList& list);
bool GetUINT16asInteger(TGrec& g, uint16_t cap, TKVIntegerList& list);

bool SetOneBoolCapability(TGrec& g, uint16_t cap, bool value);
bool SetOneUINT16Capability(TGrec& g, uint16_t cap, uint16_t value);
bool SetOneINT16Capability(TGrec& g, uint16_t cap, int16_t value);
bool SetOneINT32Capability(TGrec& g, uint16_t cap, int32_t value);
bool SetOneDoubleAsFIX32Capability(TGrec& g, uint16_t cap, double value);

// Send what the list's change flags say has changed; true when nothing needed
// sending.
bool SetDoubleAsFIX32Capability(TGrec& g, uint16_t cap, TKVDoubleList& list);
bool SetIntegerAsUINT16Capability(TGrec& g, uint16_t cap, TKVIntegerList& list);

// The image layout frame, in the source's current unit; the outcome is in g.rc.
void GetAcquireFrame(TGrec& g, double& left, double& top, double& right, double& bottom);
void SetAcquireFrame(TGrec& g, double left, double top, double right, double bottom);
