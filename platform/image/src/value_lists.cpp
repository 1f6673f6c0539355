#include "image/value_lists.h"

#include <cmath>
#include <cstdio>

#include "rtl/convert.h"

std::string TKVIntegerList::FormatValue(int32_t value) const { return std::to_string(value); }

std::string TKVDoubleList::FormatValue(double value) const {
  if (!std::isfinite(value)) return std::to_string(value);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  // Drop the zeros after the point, then the point itself.
  size_t point = s.find('.');
  if (point != std::string::npos) {
    size_t end = s.find_last_not_of('0');
    s.erase(end == point ? point : end + 1);
    if (point < s.size()) s[point] = rtl::DecimalSeparator();
  }
  if (s == "-0") s = "0";
  return s;
}
