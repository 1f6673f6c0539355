#include "twain/acquisition/message_hook.h"

#include <cstdio>
#include <exception>
#include <string>

#include "twain/acquisition/proxy_win.h"
#include "twain/connection/connection.h"
#include "twain/connection/trace_log.h"
#include "twain/source_list/source_ops.h"
#include "twain/transfers/abort_transfers.h"
#include "twain/transfers/xfer_ready.h"
#include "twain/transfers/xfer_ready_multi.h"
#include "win/tick.h"

namespace {

constexpr const char* kRoutine = "KVTW_MessageHook";

// Ends a modeless acquisition whose owner asked for the close while the
// transfer ran; the record is gone afterwards.
void CloseIfRequested(TGrec& grec) {
  if (!grec.modal && grec.ProxyWin != nullptr && grec.ProxyWin->CloseRequested()) {
    FreeProxyWin(grec);
  }
}

// A transfer's frame: the record counts as sending while it lives. A
// transfer left by an exception (a damaged image the image library refuses)
// is ended here as a failed one before the exception goes on: pending
// transfers ended, the source disabled, a close asked for meanwhile done.
class TTransferFrame {
 public:
  explicit TTransferFrame(TGrec& grec) : fGrec(grec), fExceptions(std::uncaught_exceptions()) {
    grec.sending = true;
  }
  ~TTransferFrame() {
    if (std::uncaught_exceptions() > fExceptions) {
      EndAfterFault();
    } else {
      fGrec.sending = false;
    }
  }
  TTransferFrame(const TTransferFrame&) = delete;
  TTransferFrame& operator=(const TTransferFrame&) = delete;

 private:
  void EndAfterFault() noexcept {
    const korvel::engine::TTraceErrorsDropped quiet;
    try {
      fGrec.transferDone = false;
      fGrec.fAborting = true;
      // Strips may have begun the transfer (state 7) while the record still
      // says 6; MSG_ENDXFER ends it from either.
      if (fGrec.nState == 6) fGrec.nState = 7;
      KVTW_AbortAllPendingXfers(fGrec);
      KVTW_DisableSource(fGrec);
    } catch (...) {
      // The fault that ended the transfer is the one the caller gets.
    }
    fGrec.sending = false;
    try {
      CloseIfRequested(fGrec);
    } catch (...) {
    }
  }

  TGrec& fGrec;
  int fExceptions;
};

void TransferReady(TGrec& grec, MSG* msg) {
  // The transfer pumps messages itself; a second notice meanwhile is ignored.
  if (grec.sending) return;
  {
    const TTransferFrame frame(grec);
    grec.nState = 6;
    if (grec.gmulti) {
      KVTW_XferReadyMulti(grec, msg);
    } else {
      KVTW_XferReady(grec);
    }
    if (grec.fAborting) KVTW_DisableSource(grec);
    grec.loopTimeOutStart = GetTickCount();
  }
  KVTW_Log(kRoutine, "Processed MSG_XFERREADY");
  CloseIfRequested(grec);
}

// Ends a modeless acquisition; one asked for during a transfer ends when
// the transfer is over, since the transfer still uses the record.
void CloseModeless(TGrec& grec) {
  if (grec.ProxyWin == nullptr) return;
  if (grec.sending) {
    grec.ProxyWin->RequestClose();
  } else {
    FreeProxyWin(grec);
  }
}

}  // namespace

bool KVTW_MessageHook(TGrec& grec, MSG* msg) {
  // A modeless acquisition may free the record while this call runs.
  const bool modal = grec.modal;
  KVTW_Log(kRoutine, "begin");
  if (grec.nState < 5) {
    KVTW_Log(kRoutine, "state = " + std::to_string(grec.nState));
    return false;
  }
  KVTW_Log(kRoutine, "State >= 5");
  twain::TW_EVENT event{};
  event.pEvent = msg;
  event.TWMessage = twain::MSG_NULL;
  KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_EVENT, twain::MSG_PROCESSEVENT, &event);
  // The wake-up of a notice that came through the callback.
  if (const auto notice = grec.Notices.Take(msg)) {
    event.TWMessage = *notice;
    grec.rc = twain::TWRC_DSEVENT;
  }
  const uint16_t message = event.TWMessage;
  char text[32];
  std::snprintf(text, sizeof text, "Event.msg=$%.4x", static_cast<unsigned>(message));
  KVTW_Log(kRoutine, text);
  const bool claimed = grec.rc == twain::TWRC_DSEVENT;
  switch (message) {
    case twain::MSG_NULL:
      KVTW_Log(kRoutine, "MSG_NULL");
      break;
    case twain::MSG_XFERREADY:
      TransferReady(grec, msg);
      break;
    case twain::MSG_CLOSEDSREQ:
      KVTW_Log(kRoutine, "Processed MSG_CLOSEDSREQ");
      KVTW_DisableSource(grec);
      if (!modal) CloseModeless(grec);
      break;
    case twain::MSG_CLOSEDSOK:
      KVTW_Log(kRoutine, "Processed MSG_CLOSEDSOK");
      grec.closedOK = true;
      KVTW_DisableSource(grec);
      KVTW_GetCustomDSData(grec);
      if (!modal) CloseModeless(grec);
      break;
    default:
      break;
  }
  if (modal) KVTW_Log(kRoutine, "end");
  return claimed;
}
