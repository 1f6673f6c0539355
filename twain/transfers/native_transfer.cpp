#include "twain/transfers/native_transfer.h"

#include "image/dib_import.h"
#include "twain/connection/connection.h"
#include "twain/connection/global_block.h"
#include "twain/connection/trace_log.h"

namespace korvel::engine {

void TransferNotDone(TGrec& grec, const char* routine) {
  switch (grec.rc) {
    case twain::TWRC_CANCEL:
      KVTW_Log(routine, "TWRC_CANCEL");
      grec.breakModalLoop = true;
      grec.nState = 7;
      grec.fAborting = true;
      break;
    case twain::TWRC_FAILURE:
      KVTW_Log(routine, "TWRC_FAILURE");
      grec.nState = 6;
      grec.fAborting = true;
      break;
    // Other answers fall back to state 6 without raising fAborting.
    default:
      grec.nState = 6;
      break;
  }
}

void NativeTransfer(TGrec& grec, TImageTransfer& t, const TDescribeAgain& describeAgain) {
  const char* const routine = grec.gmulti ? "KVTW_XferReadyMulti" : "KVTW_XferReady";
  KVTW_Log(routine, "Native transfer mode");
  twain::TW_HANDLE handle = nullptr;
  KVTW_DS(grec, twain::DG_IMAGE, twain::DAT_IMAGENATIVEXFER, twain::MSG_GET, &handle);
  if (grec.rc != twain::TWRC_XFERDONE) {
    TransferNotDone(grec, routine);
    return;
  }
  KVTW_Log(routine, "TWRC_XFERDONE");
  gmem::TGlobalBlock dib(static_cast<HGLOBAL>(handle), grec.Memory);
  // The source holds the image as transferred (state 7) from here on.
  grec.nState = 7;
  grec.transferDone = true;
  if (t.DelayImageInfo && !describeAgain()) {
    grec.transferDone = false;
    grec.fAborting = true;
    return;
  }
  if (grec.fBitmap == nullptr) return;
  // A block of the platform's memory gives the image its rows where it can:
  // no second copy in memory.
  if (grec.Memory.IsPlatformBlock(dib.Handle())) {
    ImportAndFreeDIB(dib.Release(), *grec.fBitmap);
    return;
  }
  const gmem::TLockedBlock block(dib.Handle(), grec.Memory);
  ImportDIB(block.Data(), block.Size(), *grec.fBitmap);
}

}  // namespace korvel::engine
