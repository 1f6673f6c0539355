/*
 * Bounds an unbroken run of empty answers by count and by time: a delivered byte resets the count,
 * and the next empty request starts the clock afresh.
 */
#include "twain/transfers/empty_requests.h"

#include <string>

#include "twain/connection/global_settings.h"
#include "twain/connection/trace_log.h"
#include "win/tick.h"

namespace korvel::engine {

bool TEmptyRequests::Counts(uint32_t bytesWritten) {
  if (bytesWritten != 0) {
    fCount = 0;
    return true;
  }
  if (fCount++ == 0) fStart = GetTickCount();
  const TKVGlobalSettings& settings = KVGlobalSettings();
  const uint32_t limit = settings.TwainEmptyRequestLimit();
  const uint32_t timeOut = settings.TwainEmptyRequestTimeOut();
  // Unsigned subtraction survives the tick counter's wrap: start 0xFFFFFFF0 and now 0x10 still
  // give 32 ms.
  const uint32_t elapsed = GetTickCount() - fStart;
  // A setting of zero switches its bound off.
  if (limit != 0 && fCount >= limit) {
    KVTW_Log(fRoutine, "No data in " + std::to_string(fCount) + " requests, transfer ended");
    return false;
  }
  if (timeOut != 0 && elapsed >= timeOut) {
    KVTW_Log(fRoutine, "No data for " + std::to_string(elapsed) + " ms (" + std::to_string(fCount) +
                           " requests), transfer ended");
    return false;
  }
  return true;
}

}  // namespace korvel::engine
