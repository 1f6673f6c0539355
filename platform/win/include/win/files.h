/* Files, the Windows directory and the temporary directory. Paths may use
   "\" as separator; it is read as "/". */
#ifndef KORVEL_WIN_FILES_H
#define KORVEL_WIN_FILES_H

#include "win/types.h"

#define MAX_PATH 260
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)
#define FILE_ATTRIBUTE_READONLY 0x0001
#define FILE_ATTRIBUTE_DIRECTORY 0x0010
#define FILE_ATTRIBUTE_NORMAL 0x0080
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3

/* KORVEL_WINDIR when set, else the folder of the built or installed
   libraries. Returns the length written, or the size needed when buf is too
   small (0 on failure). */
WINAPI_EXPORT UINT GetWindowsDirectoryA(LPSTR buf, UINT size);
/* There is no system directory beside the Windows directory: always 0,
   with ERROR_PATH_NOT_FOUND. */
WINAPI_EXPORT UINT GetSystemDirectoryA(LPSTR buf, UINT size);
/* TMPDIR, else /tmp, with a trailing separator, as on Windows. */
WINAPI_EXPORT DWORD GetTempPathA(DWORD size, LPSTR buf);
WINAPI_EXPORT DWORD GetFileAttributesA(LPCSTR path);
WINAPI_EXPORT BOOL DeleteFileA(LPCSTR path);
/* New files get owner-only access. CREATE_NEW creates exclusively and never
   follows a link; share mode, security, flags and template are ignored. */
WINAPI_EXPORT HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, void* security,
                                 DWORD disposition, DWORD flags, HANDLE tmpl);
WINAPI_EXPORT BOOL ReadFile(HANDLE h, LPVOID buf, DWORD toRead, DWORD* read, void* overlapped);
WINAPI_EXPORT BOOL WriteFile(HANDLE h, const void* buf, DWORD toWrite, DWORD* written,
                             void* overlapped);
/* File handles are registered; an unknown or closed one is refused. */
WINAPI_EXPORT BOOL CloseHandle(HANDLE h);

/* The path with every "\" turned into "/" (caller frees with free()). */
WINAPI_EXPORT char* KorvelPosixPath(LPCSTR path);

#endif
