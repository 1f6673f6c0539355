// Number and text conversions in the user's locale, and the text helpers
// the engine uses. The one place where the locale is consulted.
#pragma once

#include <cstdint>
#include <string>

namespace rtl {

// The user's decimal separator (LC_NUMERIC of the environment).
char DecimalSeparator();
// Tests and the application may fix the separator; 0 goes back to the locale.
void SetDecimalSeparator(char separator);

// General format, at most 15 significant digits, trailing zeros dropped.
std::string FloatToStr(long double value);
std::string IntToStr(int64_t value);

// Strict conversions; failures raise EConvertError with the exact texts
// "'%s' is not a valid floating point value" and "'%s' is not a valid integer value".
long double StrToFloat(const std::string& text);
int32_t StrToInt(const std::string& text);
// Non-raising forms.
bool TryStrToFloat(const std::string& text, long double& value);
bool TryStrToInt(const std::string& text, int32_t& value);

// The current date and time in the user's short date and long time formats.
std::string LocaleShortDate();
std::string LocaleLongTime();

// Only a to z change.
std::string UpperCase(const std::string& text);
// Removes characters with codes 0 to 32 at both ends.
std::string Trim(const std::string& text);

}  // namespace rtl
