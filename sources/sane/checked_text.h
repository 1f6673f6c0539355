// Texts a backend hands over are C strings of unknown length: each is read up
// to a bound, and one without an end within it is refused. Its enumeration
// fields may hold any number.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

namespace ksane {

inline constexpr size_t kMaxBackendText = 4096;

// The text, or nothing when `text` is null or has no end within `limit` bytes.
std::optional<std::string> CheckedText(const char* text, size_t limit = kMaxBackendText);

// The longest start of `text` of at most `bytes` bytes that does not end
// inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t bytes);

// An enumeration field as the number the backend stored, which may be no
// value of the enumeration at all; read as a number before it is trusted.
template <class Enum>
int RawValue(const Enum& field) {
  static_assert(std::is_enum_v<Enum> && sizeof(Enum) == sizeof(int));
  int value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

}  // namespace ksane
