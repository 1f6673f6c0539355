// Pumping the messages already queued for the calling thread.
#pragma once

#include "twain/connection/grec.h"

// Offers each queued message to the source first (KVTW_MessageHook) and
// dispatches what it does not claim, for at most 2000 ms. At state 3 or below
// the first message is dropped and the pump stops; a quit request is always
// put back.
void KVTW_EmptyMessageQueue(TGrec& grec);
