#include "rtl/convert.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "rtl/exceptions.h"

namespace rtl {
namespace {

std::atomic<char> gFixedSeparator{0};

// The C locale, for the conversions of the standard library.
locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// The user's locale from the environment, whatever setlocale says.
locale_t UserLocale(int mask) {
  locale_t loc = newlocale(mask, "", static_cast<locale_t>(nullptr));
  return loc ? loc : duplocale(CLocale());
}

std::string LocaleText(const char* format) {
  static const locale_t loc = UserLocale(LC_TIME_MASK);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[128];
  const size_t n = strftime_l(buf, sizeof buf, format, &local, loc);
  return std::string(buf, n);
}

bool IsBlank(char c) { return c == ' '; }

// The text without the blanks at both ends, as the conversions accept it.
std::string WithoutBlanks(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [sign] digits [separator digits] [E [sign] digits], at least one mantissa digit.
bool IsDecimalNumber(const std::string& s, char separator) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == separator) {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

char DecimalSeparator() {
  if (const char fixed = gFixedSeparator.load()) return fixed;
  static const char separator = [] {
    const locale_t loc = UserLocale(LC_NUMERIC_MASK);
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    const char c = (radix && radix[0] && !radix[1]) ? radix[0] : '.';
    freelocale(loc);
    return c;
  }();
  return separator;
}

void SetDecimalSeparator(char separator) { gFixedSeparator.store(separator); }

std::string FloatToStr(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buf[64];
  const locale_t old = uselocale(CLocale());
  std::snprintf(buf, sizeof buf, "%.15Lg", value);
  uselocale(old);
  std::string text(buf);
  // "1.5e+20" -> "1.5E20", "1e-05" -> "1E-5"
  const size_t e = text.find('e');
  if (e != std::string::npos) {
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    exponent.erase(0, 1);
    exponent.erase(0, exponent.find_first_not_of('0'));
    text = mantissa + "E" + (negative ? "-" : "") + (exponent.empty() ? "0" : exponent);
  }
  const size_t dot = text.find('.');
  if (dot != std::string::npos) text[dot] = DecimalSeparator();
  return text;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

bool TryStrToFloat(const std::string& text, long double& value) {
  std::string s = WithoutBlanks(text);
  const char separator = DecimalSeparator();
  if (!IsDecimalNumber(s, separator)) return false;
  for (char& c : s) {
    if (c == separator) c = '.';
  }
  const long double v = strtold_l(s.c_str(), nullptr, CLocale());
  if (std::isinf(v)) return false;
  value = v;
  return true;
}

long double StrToFloat(const std::string& text) {
  long double value = 0;
  if (!TryStrToFloat(text, value)) {
    throw EConvertError("'" + text + "' is not a valid floating point value");
  }
  return value;
}

bool TryStrToInt(const std::string& text, int32_t& value) {
  const std::string s = WithoutBlanks(text);
  size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size()) return false;
  int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    magnitude = magnitude * 10 + (s[i] - '0');
    if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  const int64_t v = negative ? -magnitude : magnitude;
  if (v > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(const std::string& text) {
  int32_t value = 0;
  if (!TryStrToInt(text, value)) {
    throw EConvertError("'" + text + "' is not a valid integer value");
  }
  return value;
}

std::string LocaleShortDate() { return LocaleText("%x"); }
std::string LocaleLongTime() { return LocaleText("%X"); }

std::string UpperCase(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string Trim(const std::string& text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace rtl
