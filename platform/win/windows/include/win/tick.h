/* The 32-bit millisecond tick counter: the system's. */
#ifndef KORVEL_WIN_TICK_H
#define KORVEL_WIN_TICK_H

#include "win/types.h"

#endif
