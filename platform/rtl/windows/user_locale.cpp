#include "user_locale.h"

#include <locale.h>
#include <windows.h>

#include <string>

#include "rtl/c_locale.h"
#include "rtl/convert.h"

namespace rtl {
namespace {

// A date or time of now in the user's regional format; empty on failure.
template <class FormatFunction>
std::string UserText(FormatFunction format, DWORD flags) {
  char buf[128];
  const int n = format(LOCALE_USER_DEFAULT, flags, nullptr, nullptr, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n - 1)) : std::string();
}

}  // namespace

// The C run time keeps one locale per process unless a thread asks for its
// own; the thread's own then changes without touching the others.
struct TCNumericScope::TSaved {
  int threadMode;
  std::string numeric;
};

TCNumericScope::TCNumericScope()
    : fSaved(new TSaved{_configthreadlocale(_ENABLE_PER_THREAD_LOCALE), "C"}) {
  if (const char* current = setlocale(LC_NUMERIC, nullptr)) fSaved->numeric = current;
  setlocale(LC_NUMERIC, "C");
}

TCNumericScope::~TCNumericScope() {
  setlocale(LC_NUMERIC, fSaved->numeric.c_str());
  _configthreadlocale(fSaved->threadMode);
}

char UserDecimalSeparator() {
  char separator[8] = {};
  const int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator);
  return n == 2 ? separator[0] : '.';
}

std::string LocaleShortDate() { return UserText(GetDateFormatA, DATE_SHORTDATE); }
std::string LocaleLongTime() { return UserText(GetTimeFormatA, 0); }

}  // namespace rtl
