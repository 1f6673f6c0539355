#include "sources/sane/sane_log.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ksane {

void Log(const std::string& line) {
  const char* path = std::getenv("KORVEL_DSM_LOG");
  if (path == nullptr || *path == '\0') return;
  // Opened per line, as the manager does, so the lines interleave in order.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "a"), &std::fclose);
  if (!file) return;
  std::fprintf(file.get(), "korvel_sane: %s\n", line.c_str());
}

}  // namespace ksane
