// The manager's log: appended to the file named by KORVEL_DSM_LOG, none
// when it is not set.
#pragma once

#include <string>

namespace korvel::dsm {

void Log(const std::string& line);

}  // namespace korvel::dsm
