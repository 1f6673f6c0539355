// The system's own libraries are the POSIX system's, found by the loader.
#include "win/files.h"

UINT GetSystemDirectoryA(LPSTR buf, UINT size) {
  if (buf != nullptr && size > 0) buf[0] = '\0';
  SetLastError(ERROR_PATH_NOT_FOUND);
  return 0;
}
