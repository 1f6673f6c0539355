// The process-wide trace log: one text file, off until a name is set.
#pragma once

#include <string>

// Appends one dated line "routine : text" when logging is on.
void KVTW_Log(const std::string& routine, const std::string& text);
// "Ok" on success, else "FAILED!".
void KVTW_LogResult(const std::string& routine, bool success);

// Closes the current file, stores the name and, unless it is empty, creates
// or empties the file and writes the heading. File errors raise EInOutError
// with the new name already stored.
void KVTW_SetLogFileName(const std::string& name);
const std::string& KVTW_LogFileName();
// Logging is on exactly when a name is set.
bool KVTW_LogEnabled();

namespace korvel::engine {

// The heading line written at the top of each new trace file.
std::string TraceHeading();

// While one lives, a trace line that cannot be written is dropped instead of
// raising: the walk-down after a fault must not stop at a full disk.
class TTraceErrorsDropped {
 public:
  TTraceErrorsDropped() noexcept;
  ~TTraceErrorsDropped();
  TTraceErrorsDropped(const TTraceErrorsDropped&) = delete;
  TTraceErrorsDropped& operator=(const TTraceErrorsDropped&) = delete;
};

}  // namespace korvel::engine
