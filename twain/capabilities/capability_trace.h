// The trace line that names a capability, written only while logging is on.
#pragma once

#include <cstdint>
#include <string>

namespace korvel::engine {

// "<name> ($XXXX)" under the routine's name.
void LogCapabilityName(const std::string& routine, uint16_t cap);

}  // namespace korvel::engine
