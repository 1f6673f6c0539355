// Texts a backend hands over are C strings of unknown length: each is read up
// to a bound, and one without an end within it is refused.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ksane {

inline constexpr size_t kMaxBackendText = 4096;

// The text, or nothing when `text` is null or has no end within `limit` bytes.
std::optional<std::string> CheckedText(const char* text, size_t limit = kMaxBackendText);

// The longest start of `text` of at most `bytes` bytes that does not end
// inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t bytes);

}  // namespace ksane
