// First form of the hook: the source sees every message once it is enabled
// and can ask to be closed. The transfer notices join with the transfers.
#include "twain/message_hook.h"

#include <cstdio>

#include "twain/connection.h"
#include "twain/source_ops.h"
#include "twain/trace_log.h"

namespace {

constexpr const char* kRoutine = "KVTW_MessageHook";

std::string EventText(unsigned message) {
  char text[32];
  std::snprintf(text, sizeof text, "Event.msg=$%.4X", message);
  return text;
}

}  // namespace

bool KVTW_MessageHook(TGrec& grec, MSG* msg) {
  const bool modal = grec.modal;
  if (grec.nState < 5) {
    KVTW_Log(kRoutine, "state = " + std::to_string(grec.nState));
    return false;
  }
  KVTW_Log(kRoutine, "State >= 5");
  twain::TW_EVENT event{};
  event.pEvent = msg;
  event.TWMessage = twain::MSG_NULL;
  KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_EVENT, twain::MSG_PROCESSEVENT, &event);
  KVTW_Log(kRoutine, EventText(event.TWMessage));
  const bool claimed = grec.rc == twain::TWRC_DSEVENT;
  switch (event.TWMessage) {
    case twain::MSG_NULL:
      KVTW_Log(kRoutine, "MSG_NULL");
      break;
    case twain::MSG_CLOSEDSREQ:
      KVTW_Log(kRoutine, "Processed MSG_CLOSEDSREQ");
      KVTW_DisableSource(grec);
      break;
    case twain::MSG_CLOSEDSOK:
      KVTW_Log(kRoutine, "Processed MSG_CLOSEDSOK");
      grec.closedOK = true;
      KVTW_DisableSource(grec);
      KVTW_GetCustomDSData(grec);
      break;
    default:
      break;
  }
  if (modal) KVTW_Log(kRoutine, "end");
  return claimed;
}
