// Reading and repairing the text fields of identity records.
#pragma once

#include <string>

#include "twain/protocol/twain_protocol.h"

namespace korvel::dsm {

// The field's text up to its first zero byte, never past its 34 bytes.
std::string FieldText(const twain::TW_STR32& field);

inline std::string ProductName(const twain::TW_IDENTITY& identity) {
  return FieldText(identity.ProductName);
}

// Puts a zero byte at the end of every text field, so a record that a
// library filled carelessly can be read safely.
void TerminateTexts(twain::TW_IDENTITY& identity);

// Writes text into the field, cut to 33 characters, the rest zero.
void SetFieldText(twain::TW_STR32& field, const std::string& text);

}  // namespace korvel::dsm
