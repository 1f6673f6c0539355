/* A plain C module, as a data source is: it allocates global memory that
   its caller frees, through the one table of the process. */
#include <string.h>

#include "win/windows.h"

__attribute__((visibility("default"))) HGLOBAL FixtureAllocate(const char* text) {
  const size_t size = strlen(text) + 1;
  HGLOBAL mem = GlobalAlloc(GHND, size);
  char* bytes = (char*)GlobalLock(mem);
  if (bytes == NULL) return NULL;
  memcpy(bytes, text, size);
  GlobalUnlock(mem);
  return mem;
}

__attribute__((visibility("default"))) int FixtureAnswer(void) { return 42; }
