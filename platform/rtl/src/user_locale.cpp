/*
 * Gets the user's separator, date and time from the POSIX locale of the environment, and switches
 * the calling thread to the C locale for TCNumericScope.
 */
#include "user_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>
#include <string>

#include "rtl/c_locale.h"
#include "rtl/convert.h"

namespace rtl {
namespace {

// The C locale, for the conversions of the standard library.
locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// The user's locale from the environment, whatever setlocale says.
locale_t UserLocale(int mask) {
  locale_t loc = newlocale(mask, "", static_cast<locale_t>(nullptr));
  // newlocale fails when the environment names a locale that is not installed; a copy of the C
  // locale lets the caller free the result without touching the shared one.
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

}  // namespace

struct TCNumericScope::TSaved {
  locale_t old;
};

// uselocale returns the thread's previous locale, so a scope must end on the thread that began it,
// nested scopes innermost first.
TCNumericScope::TCNumericScope() : fSaved(new TSaved{uselocale(CLocale())}) {}

TCNumericScope::~TCNumericScope() { uselocale(fSaved->old); }

char UserDecimalSeparator() {
  const locale_t loc = UserLocale(LC_NUMERIC_MASK);
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  const char c = (radix && radix[0] && !radix[1]) ? radix[0] : '.';
  freelocale(loc);
  return c;
}

std::string LocaleShortDate() { return LocaleText("%x"); }
std::string LocaleLongTime() { return LocaleText("%X"); }

}  // namespace rtl
