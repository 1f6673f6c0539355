// Value syntax of profile files: numbers, lists, yes/no, names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/virtual/device/fixed.h"

namespace vscan {

std::string_view Trim(std::string_view text);
// Comma-separated items, trimmed; an empty text gives no items.
std::vector<std::string_view> SplitList(std::string_view text);

std::optional<bool> ParseBool(std::string_view text);
std::optional<int64_t> ParseInteger(std::string_view text);  // decimal or 0x hex
// Decimal number with at most 9 decimals, exactly rounded to 1/65536.
std::optional<Fixed> ParseFixed(std::string_view text);

}  // namespace vscan
