/* Modules and the error mode: the system's. */
#ifndef KORVEL_WIN_MODULE_H
#define KORVEL_WIN_MODULE_H

#include "win/types.h"

#endif
