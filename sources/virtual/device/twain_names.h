// TWAIN identifiers of capabilities and data argument types, for profiles.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vscan {

std::optional<uint16_t> CapabilityCode(std::string_view name);
// "ICAP_PIXELTYPE" for its code.
std::optional<std::string_view> CapabilityName(uint16_t code);
std::optional<uint16_t> DatCode(std::string_view name);

}  // namespace vscan
