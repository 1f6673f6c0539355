// Copying a string into a caller's buffer the way the Win32 functions do.
#ifndef KORVEL_WIN_STRING_OUT_H
#define KORVEL_WIN_STRING_OUT_H

#include <string_view>

#include "win/types.h"

namespace korvel::win {

// The length written without the terminator, or the size needed with it
// when the buffer is too small.
UINT CopyOrNeeded(std::string_view text, char* buf, UINT size);

// Copies what fits, always terminated; returns the length copied.
int CopyTruncated(std::string_view text, char* buf, int size);

}  // namespace korvel::win

#endif
