/* Global memory: the system's. */
#ifndef KORVEL_WIN_MEMORY_H
#define KORVEL_WIN_MEMORY_H

#include "win/types.h"

#endif
