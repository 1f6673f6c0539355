/* Files, the Windows directory and the temporary directory: the system's. */
#ifndef KORVEL_WIN_FILES_H
#define KORVEL_WIN_FILES_H

#include "win/types.h"

/* A copy of the path for the C library's file functions (caller frees with
   free()). Windows takes the path as it is. */
KORVEL_WIN_API char* KorvelPosixPath(LPCSTR path);

#endif
