// Offering one window message to the enabled source and acting on the
// source's notifications.
#pragma once

#include "twain/connection/grec.h"
#include "win/message.h"

// True when the source claimed the message (TWRC_DSEVENT); the caller then
// neither translates nor dispatches it. Below state 5 nothing is offered. In
// a modeless acquisition a close request frees the record: the caller must
// not touch it after the call.
bool KVTW_MessageHook(TGrec& grec, MSG* msg);
