#include "dsm_log.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace korvel::dsm {

void Log(const std::string& line) {
  const char* path = std::getenv("KORVEL_DSM_LOG");
  if (path == nullptr || *path == '\0') return;
  // Opened per line, so every loaded copy of the manager appends to the same file.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "a"), &std::fclose);
  if (!file) return;
  std::fprintf(file.get(), "TWAIN_32: %s\n", line.c_str());
}

}  // namespace korvel::dsm
