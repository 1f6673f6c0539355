// What --help and --version print.
#pragma once

namespace korvel::scan {

void PrintHelp();
void PrintVersion();

}  // namespace korvel::scan
