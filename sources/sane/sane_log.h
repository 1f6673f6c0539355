// Lines of the SANE source in the manager's log (the file named by
// KORVEL_DSM_LOG), so a user sees why a device is missing or refused.
#pragma once

#include <string>

namespace ksane {

void Log(const std::string& line);

}  // namespace ksane
