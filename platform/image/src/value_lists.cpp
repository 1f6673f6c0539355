#include "image/value_lists.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "rtl/convert.h"

std::string TKVIntegerList::FormatValue(int32_t value) const { return std::to_string(value); }

namespace {

// The C library's own locale, so that the point below is always a point.
locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

std::string TKVDoubleList::FormatValue(double value) const {
  char text[400];
  const locale_t old = uselocale(CLocale());
  int length = std::snprintf(text, sizeof text, "%.2f", value);
  uselocale(old);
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
