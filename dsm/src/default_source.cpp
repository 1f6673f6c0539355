/*
 * Remembers one product name between runs in a small text file. Loading and saving both work out
 * the path afresh from the environment and keep nothing in memory. Loading answers an unusable
 * path or an unreadable file with an empty name; saving logs what went wrong and returns.
 */
#include "default_source.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "dsm_log.h"

namespace korvel::dsm {

namespace {

// Only absolute settings count, as the base directory rules say; a relative
// one would put the file wherever the process happens to run.
std::filesystem::path AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

// An empty path means that neither variable is usable. With XDG_CONFIG_HOME=conf and HOME=/home/u,
// the relative first value is dropped and the result is /home/u/.config/korvel/twain_dsm.conf.
std::filesystem::path ConfigurationFile() {
  std::filesystem::path base = AbsoluteVariable("XDG_CONFIG_HOME");
  if (base.empty()) {
    const std::filesystem::path home = AbsoluteVariable("HOME");
    if (home.empty()) return {};
    base = home / ".config";
  }
  return base / "korvel" / "twain_dsm.conf";
}

}  // namespace

std::string LoadDefaultSourceName() {
  const std::filesystem::path file = ConfigurationFile();
  if (file.empty()) return {};
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line)) return {};
  // getline removes only the '\n'; a '\r' left by CRLF line ends would keep the name from matching
  // a product name.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void SaveDefaultSourceName(const std::string& productName) {
  const std::filesystem::path file = ConfigurationFile();
  if (file.empty()) {
    Log("no configuration directory, default source not stored");
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  // Written beside and renamed over, so a reader never sees half a line.
  std::string temporary = file.string() + ".XXXXXX";
  // mkstemp fills in the X's in place, so from here on `temporary` holds the real file name.
  const int fd = error ? -1 : mkstemp(temporary.data());
  if (fd < 0) {
    Log("cannot store the default source in " + file.string());
    return;
  }
  const std::string line = productName + "\n";
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // Checked as well, since a write error may show up only at close.
  const bool closed = close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), file.c_str()) != 0) {
    std::remove(temporary.c_str());
    Log("cannot store the default source in " + file.string());
    return;
  }
  Log("default source \"" + productName + "\" stored");
}

}  // namespace korvel::dsm
