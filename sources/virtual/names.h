// TWAIN identifiers as text, for the journal. Unknown codes give "0x%04x".
#pragma once

#include <cstdint>
#include <string>

namespace vscan {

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

}  // namespace vscan
