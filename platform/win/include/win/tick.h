/* The 32-bit millisecond tick counter. */
#ifndef KORVEL_WIN_TICK_H
#define KORVEL_WIN_TICK_H

#include "win/types.h"

/* Wraps after 2^32 milliseconds. */
WINAPI_EXPORT DWORD GetTickCount(void);
/* Makes GetTickCount return `value` now and count on from there. */
WINAPI_EXPORT void KorvelSetTickCount(DWORD value);

#endif
