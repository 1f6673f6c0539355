// Thread and process identities.
#include <unistd.h>

#include "win/window.h"

DWORD GetCurrentThreadId(void) { return static_cast<DWORD>(gettid()); }
