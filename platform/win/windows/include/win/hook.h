/* Window hooks: the system's. */
#ifndef KORVEL_WIN_HOOK_H
#define KORVEL_WIN_HOOK_H

#include <windows.h>

#include "win/types.h"

#endif
