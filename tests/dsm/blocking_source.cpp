// A source library that never returns when it is asked who it is, as a
// driver waiting for a device that does not answer. Each call is noted as a
// line in the file named by DSM_TEST_BLOCKING_CALLS.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "twain/protocol/twain_protocol.h"

extern "C" __attribute__((visibility("default"))) twain::TW_UINT16 DS_Entry(
    twain::TW_IDENTITY*, twain::TW_UINT32, twain::TW_UINT16, twain::TW_UINT16, void*) {
  if (const char* path = std::getenv("DSM_TEST_BLOCKING_CALLS")) {
    if (std::FILE* file = std::fopen(path, "a")) {
      std::fputs("called\n", file);
      std::fclose(file);
    }
  }
  for (;;) pause();
}
