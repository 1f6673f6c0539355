// The pump of the calling thread, run from a thread timer: Windows makes a
// timer's message only when the queue holds nothing else, so the pump runs
// exactly when the thread's loop waits.
#pragma once

#include "win/message.h"

namespace korvel::win {

// Whether the message is the pump timer of the calling thread.
bool IsPumpTimer(const MSG& msg);

}  // namespace korvel::win
