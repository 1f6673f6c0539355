// Offering one window message to the enabled source.
#pragma once

#include "twain/grec.h"
#include "win/message.h"

// True when the source claimed the message (TWRC_DSEVENT); the caller then
// neither translates nor dispatches it. Below state 5 nothing is offered.
bool KVTW_MessageHook(TGrec& grec, MSG* msg);
