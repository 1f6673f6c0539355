/*
 * Turns numbers into text and back with the user's decimal separator, and trims and upper-cases
 * text byte by byte. Floating-point text is first checked against a strict grammar, then rewritten
 * with a point and parsed by the C library under TCNumericScope; formatting goes the other way.
 * The Try forms report failure by their result and leave the output untouched, and StrToFloat and
 * StrToInt wrap them and raise EConvertError.
 */
#include "rtl/convert.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "rtl/c_locale.h"
#include "rtl/exceptions.h"
#include "user_locale.h"

namespace rtl {
namespace {

// Atomic, so one thread may set it while others convert; 0 means that no separator is fixed.
std::atomic<char> gFixedSeparator{0};

// Only the space counts here, so a tab beside a number makes the conversion fail, although Trim
// removes tabs.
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
  // Digits on either side of the separator will do: with '.', "5." and ".5" pass, a lone "." does
  // not.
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
  // Read once, on the first call without a fixed separator; later changes of the locale go unseen.
  static const char separator = UserDecimalSeparator();
  return separator;
}

void SetDecimalSeparator(char separator) { gFixedSeparator.store(separator); }

std::string FloatToStr(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buf[64];
  {
    const TCNumericScope cLocale;
    std::snprintf(buf, sizeof buf, "%.15Lg", value);
  }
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
  long double v = 0;
  {
    const TCNumericScope cLocale;
    // The check above has ruled out the hexadecimal, INF and NAN forms that strtold would also
    // take.
    v = std::strtold(s.c_str(), nullptr);
  }
  // strtold gives infinity on overflow, so a well-formed text such as 1E5000 still fails.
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
    // Allows 2147483648 so that the lowest value, -2147483648, gets through; stopping here also
    // keeps a long digit string from overflowing the 64-bit magnitude.
    if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  const int64_t v = negative ? -magnitude : magnitude;
  // Turns away 2147483648 without a minus sign, which the loop let through.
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

std::string UpperCase(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string Trim(const std::string& text) {
  // Unsigned, since bytes from 128 up, as in UTF-8 text, would be negative where char is signed
  // and be trimmed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace rtl
