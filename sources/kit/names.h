// TWAIN identifiers and values as text, for a driver's journal. Unknown
// codes give "0x%04x".
#pragma once

#include <cstdint>
#include <string>

#include "twain/protocol/twain_protocol.h"

namespace korvel::source {

std::string DgName(uint32_t dg);
std::string DatName(uint16_t dat);
std::string MsgName(uint16_t msg);
std::string ReturnCodeName(uint16_t rc);
std::string ConditionCodeName(uint16_t cc);
// "ONEVALUE", "ENUMERATION", "RANGE", "ARRAY"
std::string ContainerName(uint16_t conType);
// "INT16", "FIX32", "STR255", ...
std::string ItemTypeName(uint16_t itemType);
std::string Hex16(uint32_t value);
// The shortest decimal text that reads back as the same 1/65536 value
// ("300", "8.5", "11.69").
std::string Fix32Text(int32_t raw);
std::string Fix32Text(const twain::TW_FIX32& value);

}  // namespace korvel::source
