// korvel-scan from its arguments to its exit code.
#pragma once

#include <string>
#include <vector>

namespace korvel::scan {

// `arguments` without the program's name; returns the exit code.
int RunCommand(const std::vector<std::string>& arguments);

}  // namespace korvel::scan
