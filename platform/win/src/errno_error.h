// The Win32 error code for a failed POSIX call.
#ifndef KORVEL_WIN_ERRNO_ERROR_H
#define KORVEL_WIN_ERRNO_ERROR_H

#include "win/types.h"

namespace korvel::win {

DWORD ErrorFromErrno(int error);

}  // namespace korvel::win

#endif
