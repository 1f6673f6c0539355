// korvel-scan: documents from the command line, through the scanning API.
#include <string>
#include <vector>

#include "scan_command.h"

int main(int argc, char** argv) {
  return korvel::scan::RunCommand(std::vector<std::string>(argv + 1, argv + argc));
}
