/* Modules over the dynamic loader, and the error mode. */
#ifndef KORVEL_WIN_MODULE_H
#define KORVEL_WIN_MODULE_H

#include "win/types.h"

/* LoadLibraryA's error for a file that is no complete shared object of this
   machine (truncated, damaged, another machine's or a program). */
#define ERROR_BAD_EXE_FORMAT 193

#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOOPENFILEERRORBOX 0x8000

WINAPI_EXPORT HMODULE LoadLibraryA(LPCSTR path);
WINAPI_EXPORT FARPROC GetProcAddress(HMODULE module, LPCSTR name);
WINAPI_EXPORT BOOL FreeLibrary(HMODULE module);
/* NULL gives the main program's instance. */
WINAPI_EXPORT HMODULE GetModuleHandleA(LPCSTR name);
/* Returns the previous mode. */
WINAPI_EXPORT UINT SetErrorMode(UINT mode);
WINAPI_EXPORT UINT GetErrorMode(void);

#endif
