// Ending the transfer under way and discarding the pending ones.
#pragma once

#include "twain/connection/grec.h"

// Sends MSG_ENDXFER in state 7 and MSG_RESET in state 6, then pumps the
// queued messages; true when the record is below state 6 afterwards. Always
// ends the modal loop.
bool KVTW_AbortAllPendingXfers(TGrec& grec);

namespace korvel::engine {

// MSG_ENDXFER in state 7: state 6 while transfers are pending, else 5.
void EndTransfer(TGrec& grec);

}  // namespace korvel::engine
