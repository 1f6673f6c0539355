/* Global memory: every handle is registered; an unknown or freed handle is
   refused, never dereferenced. A fixed block's handle is the block's own
   address (GlobalLock returns it), a movable block's an id. */
#ifndef KORVEL_WIN_MEMORY_H
#define KORVEL_WIN_MEMORY_H

#include "win/types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

WINAPI_EXPORT HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
WINAPI_EXPORT LPVOID GlobalLock(HGLOBAL mem);
WINAPI_EXPORT BOOL GlobalUnlock(HGLOBAL mem);
WINAPI_EXPORT SIZE_T GlobalSize(HGLOBAL mem);
/* NULL on success, the handle itself when it is refused. */
WINAPI_EXPORT HGLOBAL GlobalFree(HGLOBAL mem);

/* Hands the bytes of an unlocked block to the caller, who frees them with
   free(), and frees the handle; *size gets the block's size. NULL, with the
   handle left as it was, for an unknown or locked handle. */
WINAPI_EXPORT LPVOID KorvelGlobalDetach(HGLOBAL mem, SIZE_T* size);

/* Number of live handles in the process-wide table (for leak checks). */
WINAPI_EXPORT SIZE_T KorvelGlobalHandleCount(void);

#endif
