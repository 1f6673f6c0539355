/* Monitors: the system's. */
#ifndef KORVEL_WIN_MONITOR_H
#define KORVEL_WIN_MONITOR_H

#include <windows.h>

#include "win/types.h"

#endif
