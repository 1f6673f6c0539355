/*
 * Keeps one trace log for the whole process, whose stored name is also its on/off switch. Setting
 * a name starts the file afresh with a heading; each later line closes the file, reopens it for
 * appending, writes and flushes. A line that cannot be written raises into the operation being
 * traced, unless a TTraceErrorsDropped is alive at that moment.
 */
#include "twain/connection/trace_log.h"

#include <cstdio>

#include "rtl/convert.h"
#include "rtl/text_file.h"

namespace {

// Release constants of this build of the engine.
constexpr const char* kReleaseTag = "release";
constexpr int kReleaseDay = 1;
constexpr int kReleaseMonth = 12;
constexpr int kReleaseYear = 2026;

struct TTraceLog {
  std::string name;
  rtl::TTextFile file;  // closed at program end by its destructor
};

// Built on first use, so a caller that logs during static initialisation still finds it
// constructed.
TTraceLog& TraceLog() {
  static TTraceLog log;
  return log;
}

// A count rather than a flag, so that guards can nest: with two alive, the end of the inner one
// leaves 1 and errors are still dropped.
int gDroppingErrors = 0;

}  // namespace

namespace korvel::engine {

std::string TraceHeading() {
  const std::string version = std::string(KORVEL_VERSION) + " " + kReleaseTag;
  char heading[160];
  // The date is written day-month-year without padding, here 1-12-2026. The last number comes from
  // the pointer size: 4 bytes give 32, 8 bytes give 64.
  std::snprintf(heading, sizeof heading, "Twain log. Core version %s %d-%d-%d * %d bit",
                version.c_str(), kReleaseDay, kReleaseMonth, kReleaseYear,
                static_cast<int>(sizeof(void*) * 8));
  return heading;
}

TTraceErrorsDropped::TTraceErrorsDropped() noexcept { ++gDroppingErrors; }
TTraceErrorsDropped::~TTraceErrorsDropped() { --gDroppingErrors; }

}  // namespace korvel::engine

// File errors raise from here even while a TTraceErrorsDropped lives, because only KVTW_Log
// consults the count.
void KVTW_SetLogFileName(const std::string& name) {
  TTraceLog& log = TraceLog();
  log.file.Close();
  log.name = name;
  if (name.empty()) return;
  log.file.Rewrite(name);
  log.file.WriteLine(korvel::engine::TraceHeading());
}

const std::string& KVTW_LogFileName() { return TraceLog().name; }

bool KVTW_LogEnabled() { return !TraceLog().name.empty(); }

void KVTW_Log(const std::string& routine, const std::string& text) {
  TTraceLog& log = TraceLog();
  if (log.name.empty()) return;
  try {
    // Reopened for every line so that the file is complete whenever the
    // process stops.
    log.file.Close();
    log.file.Append(log.name);
    log.file.WriteLine(rtl::LocaleShortDate() + " " + rtl::LocaleLongTime() + " : " + routine +
                       " : " + text);
    log.file.Flush();
  } catch (...) {
    if (gDroppingErrors == 0) throw;
  }
}

void KVTW_LogResult(const std::string& routine, bool success) {
  KVTW_Log(routine, success ? "Ok" : "FAILED!");
}
