// The fuzzer's input as a file with a path, kept in memory.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace korvel::fuzz {

class TFuzzFile {
 public:
  TFuzzFile() : fFd(memfd_create("korvel-fuzz", 0)) {
    if (fFd < 0) std::abort();
  }
  ~TFuzzFile() { close(fFd); }
  TFuzzFile(const TFuzzFile&) = delete;
  TFuzzFile& operator=(const TFuzzFile&) = delete;

  // Replaces the content; returns a path that opens it.
  std::string Write(const uint8_t* data, size_t size) {
    if (ftruncate(fFd, 0) != 0 || pwrite(fFd, data, size, 0) != static_cast<ssize_t>(size))
      std::abort();
    return "/proc/self/fd/" + std::to_string(fFd);
  }

 private:
  int fFd;
};

}  // namespace korvel::fuzz
