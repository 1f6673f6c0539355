/* Basic Win32 types of the platform layer. C interface. */
#ifndef KORVEL_WIN_TYPES_H
#define KORVEL_WIN_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* Gives the functions unmangled names, so C and C++ callers link to the same symbols. */
#define KORVEL_WIN_EXTERN_C extern "C"
#else
#define KORVEL_WIN_EXTERN_C
#endif
/* Keeps a function exported even when the library is built with hidden visibility. */
#define WINAPI_EXPORT KORVEL_WIN_EXTERN_C __attribute__((visibility("default")))
#define WINAPI
#define CALLBACK

#define LOWORD(l) ((WORD)((uintptr_t)(l)&0xFFFF))
/* For 0x00640032 this gives 0x64 (100), and LOWORD gives 0x32 (50). */
#define HIWORD(l) ((WORD)(((uintptr_t)(l) >> 16) & 0xFFFF))
/* The WORD casts cut each half to 16 bits first, so a negative low half cannot spill into the high
   one: (-1, 2) gives 0x0002FFFF. */
#define MAKELPARAM(lo, hi) ((LPARAM)(((uint32_t)(WORD)(hi) << 16) | (uint32_t)(WORD)(lo)))

typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
/* Fixed at 32 bits, because long has 64 on 64-bit Linux. */
typedef int32_t LONG;
typedef uint16_t ATOM;
typedef size_t SIZE_T;
/* As wide as a pointer, like LPARAM and LRESULT, so a message can carry an address. */
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef intptr_t LONG_PTR;
typedef void* LPVOID;
typedef const char* LPCSTR;
typedef char* LPSTR;

/* Each handle type points to its own incomplete struct, so the compiler rejects an HWND where an
   HHOOK is expected. HMODULE is merely another name for HINSTANCE, and HANDLE accepts any object
   pointer. */
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HGLOBAL__* HGLOBAL;
typedef struct HHOOK__* HHOOK;
typedef struct HMONITOR__* HMONITOR;
typedef struct HMENU__* HMENU;
typedef void* HANDLE;
/* A placeholder signature: cast it to the function's real type before calling. */
typedef void (*FARPROC)(void);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT;

WINAPI_EXPORT DWORD GetLastError(void);
WINAPI_EXPORT void SetLastError(DWORD code);

#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_GEN_FAILURE 31
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_NOT_LOCKED 158
#define ERROR_ALREADY_EXISTS 183
#define ERROR_LOCKED 212
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_INVALID_HOOK_HANDLE 1404
#define ERROR_TLW_WITH_WSCHILD 1406
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_CLASS_DOES_NOT_EXIST 1411
#define ERROR_CLASS_HAS_WINDOWS 1412
#define ERROR_INVALID_INDEX 1413
#define ERROR_INVALID_HOOK_FILTER 1426
#define ERROR_INVALID_THREAD_ID 1444

#endif
