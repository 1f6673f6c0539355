/* Every facility of the platform layer. */
#ifndef KORVEL_WIN_WINDOWS_H
#define KORVEL_WIN_WINDOWS_H

#include "win/files.h"
#include "win/fpu.h"
#include "win/hook.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/module.h"
#include "win/monitor.h"
#include "win/tick.h"
#include "win/types.h"
#include "win/window.h"

#endif
