/* Modules over the dynamic loader, and the error mode. */
#ifndef KORVEL_WIN_MODULE_H
#define KORVEL_WIN_MODULE_H

#include "win/types.h"

/* LoadLibraryA's error for a file that is no complete shared object of this
   machine (truncated, damaged, another machine's or a program). */
#define ERROR_BAD_EXE_FORMAT 193

/* GetModuleHandleExA: pinned modules stay loaded until the process ends,
   however often they are freed; a look-up by address names the module that
   holds it. */
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOOPENFILEERRORBOX 0x8000

WINAPI_EXPORT HMODULE LoadLibraryA(LPCSTR path);
WINAPI_EXPORT FARPROC GetProcAddress(HMODULE module, LPCSTR name);
WINAPI_EXPORT BOOL FreeLibrary(HMODULE module);
/* NULL gives the main program's instance. */
WINAPI_EXPORT HMODULE GetModuleHandleA(LPCSTR name);
/* A module already loaded, by name or (FROM_ADDRESS) by an address inside
   it. Without PIN or UNCHANGED_REFCOUNT the handle counts as a load, to be
   freed with FreeLibrary. */
WINAPI_EXPORT BOOL GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module);
/* Returns the previous mode. */
WINAPI_EXPORT UINT SetErrorMode(UINT mode);
WINAPI_EXPORT UINT GetErrorMode(void);

#endif
