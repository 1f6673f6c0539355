#include "image/value_lists.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "rtl/c_locale.h"
#include "rtl/convert.h"

std::string TKVIntegerList::FormatValue(int32_t value) const { return std::to_string(value); }

std::string TKVDoubleList::FormatValue(double value) const {
  char text[400];
  int length = 0;
  {
    // The point below is always a point.
    const rtl::TCNumericScope cLocale;
    length = std::snprintf(text, sizeof text, "%.2f", value);
  }
  if (length <= 0 || size_t(length) >= sizeof text) return {};
  // Drop the zeros after the point, then the point itself.
  if (char* point = std::strchr(text, '.')) {
    char* end = text + length;
    while (end > point + 1 && end[-1] == '0') --end;
    if (end == point + 1) end = point;
    *end = 0;
    if (*point) *point = rtl::DecimalSeparator();
  }
  return std::strcmp(text, "-0") == 0 ? "0" : text;
}
