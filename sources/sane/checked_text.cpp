#include "sources/sane/checked_text.h"

#include <cstring>

namespace ksane {

std::optional<std::string> CheckedText(const char* text, size_t limit) {
  if (text == nullptr) return std::nullopt;
  const void* end = std::memchr(text, '\0', limit);
  if (end == nullptr) return std::nullopt;
  return std::string(text, static_cast<const char*>(end) - text);
}

std::string CutUtf8(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t cut = bytes;
  // Back over continuation bytes to the start of the sequence that does not fit.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace ksane
