// The manager's entry points for TWAIN 2 applications (DAT_ENTRYPOINT/
// MSG_GET) and sources (MSG_SET before MSG_OPENDS): this copy's DSM_Entry and
// the platform's global memory, so a block one party allocates is one the
// other can lock and free, whichever road it took. Blocks are fixed (the
// handle is the address), and a handle the platform does not know is taken
// for a pointer, as plain Linux TWAIN applications pass them.
#pragma once

#include "twain/protocol/twain2_protocol.h"

extern "C" twain::TW_UINT16 DSM_Entry(twain::TW_IDENTITY* pOrigin, twain::TW_IDENTITY* pDest,
                                      twain::TW_UINT32 DG, twain::TW_UINT16 DAT,
                                      twain::TW_UINT16 MSG, void* pData);

namespace korvel::dsm {

twain::TW_ENTRYPOINT ManagerEntryPoints();

}  // namespace korvel::dsm
