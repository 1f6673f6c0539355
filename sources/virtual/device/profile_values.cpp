/*
 * Turns the text of profile values into typed values, without shared state. Trim and SplitList
 * return views into the caller's text, so that text must outlive them. The parsers match the whole
 * text and skip no blanks, so callers trim first; anything malformed or out of range gives nullopt
 * rather than a partial value.
 */
#include "sources/virtual/device/profile_values.h"

#include <cctype>
#include <charconv>

namespace vscan {

namespace {

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return !text.empty();
}

}  // namespace

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> SplitList(std::string_view text) {
  std::vector<std::string_view> items;
  text = Trim(text);
  if (text.empty()) return items;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // Without a further comma the count is huge and substr stops at the end of the text. Empty
    // items are kept: "a,,b" gives three, "a," two.
    items.push_back(Trim(text.substr(start, comma - start)));
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

std::optional<bool> ParseBool(std::string_view text) {
  if (text == "yes" || text == "true" || text == "1") return true;
  if (text == "no" || text == "false" || text == "0") return false;
  return std::nullopt;
}

std::optional<int64_t> ParseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int base = 10;
  // The sign is gone by now, so "-0x10" gives -16. A bare "0x" stays decimal and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<Fixed> ParseFixed(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  // Digits are needed on both sides of a dot, so ".5" and "5." fail. The length limits keep the
  // 64-bit arithmetic below from overflowing.
  if (!AllDigits(whole) || (dot != std::string_view::npos && !AllDigits(fraction)) ||
      whole.size() > 5 || fraction.size() > 9) {
    return std::nullopt;
  }
  int64_t wholeValue = 0;
  std::from_chars(whole.data(), whole.data() + whole.size(), wholeValue);
  int64_t digits = 0;
  int64_t scale = 1;
  for (char c : fraction) {
    digits = digits * 10 + (c - '0');
    scale *= 10;
  }
  // "11.69" gives 11 * 65536 + (69 * 65536 + 50) / 100 = 720896 + 45220 = 766116.
  const int64_t raw = wholeValue * Fixed::kOne + (digits * Fixed::kOne + scale / 2) / scale;
  if (raw > 0x7FFFFFFF) return std::nullopt;
  return Fixed::FromRaw(static_cast<int32_t>(negative ? -raw : raw));
}

}  // namespace vscan
