/*
 * Pairs a capability's name with its number in hexadecimal in one trace line, and builds no text
 * at all while logging is off.
 */
#include "twain/capabilities/capability_trace.h"

#include <cstdio>

#include "twain/capabilities/capability_names.h"
#include "twain/connection/trace_log.h"

namespace korvel::engine {

void LogCapabilityName(const std::string& routine, uint16_t cap) {
  if (!KVTW_LogEnabled()) return;
  char code[8];
  // Pads to four digits, so 0x103 is written as "0103".
  std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(cap));
  KVTW_Log(routine, KVTW_CapabilityName(cap) + " ($" + code + ")");
}

}  // namespace korvel::engine
