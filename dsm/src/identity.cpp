/*
 * Treats the fixed-size text fields as bytes that may lack a terminator, and converts between them
 * and std::string.
 */
#include "identity.h"

#include <algorithm>
#include <cstring>

namespace korvel::dsm {

std::string FieldText(const twain::TW_STR32& field) {
  // Without a zero byte the search stops at the field's end, so all 34 bytes become text.
  const char* end = std::find(field, field + sizeof(twain::TW_STR32), '\0');
  return std::string(field, end);
}

void TerminateTexts(twain::TW_IDENTITY& identity) {
  constexpr size_t last = sizeof(twain::TW_STR32) - 1;
  identity.Version.Info[last] = '\0';
  identity.Manufacturer[last] = '\0';
  identity.ProductFamily[last] = '\0';
  identity.ProductName[last] = '\0';
}

void SetFieldText(twain::TW_STR32& field, const std::string& text) {
  std::memset(field, 0, sizeof(twain::TW_STR32));
  std::memcpy(field, text.data(), std::min(text.size(), sizeof(twain::TW_STR32) - 1));
}

}  // namespace korvel::dsm
