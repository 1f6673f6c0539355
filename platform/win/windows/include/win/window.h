/* Windows: the system's. */
#ifndef KORVEL_WIN_WINDOW_H
#define KORVEL_WIN_WINDOW_H

#include <windows.h>

#include "win/types.h"

#endif
