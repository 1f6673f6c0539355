/* The floating-point exception mask: _controlfp and its bits come from the
   C run time. */
#ifndef KORVEL_WIN_FPU_H
#define KORVEL_WIN_FPU_H

#include <float.h>

#include "win/types.h"

#endif
