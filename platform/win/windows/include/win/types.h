/* The platform layer on Windows: the system's own Win32 API from the
   toolchain's headers, and the few names the layer adds to it. The basic
   types and the kernel's functions here; the user interface's (windows,
   messages, hooks, monitors) with their own facilities, as on POSIX. */
#ifndef KORVEL_WIN_TYPES_H
#define KORVEL_WIN_TYPES_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windef.h>
/* The kernel's functions need the basic types first. */
#include <winbase.h>

#ifdef __cplusplus
#define KORVEL_WIN_EXTERN_C extern "C"
#else
#define KORVEL_WIN_EXTERN_C
#endif
/* The layer's own additions; on Windows they live in a static library. */
#define KORVEL_WIN_API KORVEL_WIN_EXTERN_C

#endif
