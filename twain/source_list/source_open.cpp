// Opening, closing and disabling the source of an operation.
#include <cstring>
#include <memory>

#include "twain/acquisition/message_queue.h"
#include "twain/connection/connection.h"
#include "twain/connection/held_session.h"
#include "twain/connection/trace_log.h"
#include "twain/parameters/twain_params.h"
#include "twain/source_list/source_ops.h"
#include "win/window.h"

namespace {

using korvel::twain_names::ProductName;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Without a parameters object the name is empty, which KVTW_OpenSource takes as a request for the
// default source.
std::string SelectedSourceName(const TGrec& grec) {
  if (grec.TWParams == nullptr) return {};
  return grec.TWParams->SourceName(grec.TWParams->SelectedSource());
}

// The manager's record of the named source; when none carries the name, what
// the last, failed request left in the zeroed record.
twain::TW_IDENTITY FindSource(TGrec& grec, const std::string& name) {
  auto record = std::make_unique<twain::TW_IDENTITY>();
  bool found =
      KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_GETFIRST, record.get());
  // The match is exact, case included. Zeroing the record before each further request keeps the
  // previous source from being returned as the match when the enumeration ends.
  while (found && ProductName(*record) != name) {
    *record = twain::TW_IDENTITY{};
    found =
        KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_GETNEXT, record.get());
  }
  return *record;
}

std::string OpenedText(const twain::TW_IDENTITY& id) {
  // strnlen stays within the array, so an Info text that fills it without an ending zero is still
  // read correctly.
  const std::string info(id.Version.Info, strnlen(id.Version.Info, sizeof id.Version.Info));
  return "Success opening name:" + Quoted(ProductName(id)) + " ver:" + Quoted(info) +
         " twain:" + std::to_string(id.ProtocolMajor) + "." + std::to_string(id.ProtocolMinor);
}

}  // namespace

// Works from state 3 alone; any other state, lower or higher, gives false. A source held from an
// earlier operation is taken over if it fits, otherwise one is opened by name or by default, and
// nState then decides the result.
bool KVTW_OpenSource(TGrec& grec) {
  static const char* const kRoutine = "KVTW_OpenSource";
  KVTW_Log(kRoutine, "begin");
  if (grec.nState != 3) {
    KVTW_Log(kRoutine, "Already loaded");
    return false;
  }
  const std::string name = SelectedSourceName(grec);
  if (korvel::engine::TakeHeldSource(grec, name)) {
    KVTW_Log(kRoutine, "Kept open: " + Quoted(ProductName(grec.SourceId)));
    return true;
  }
  if (!name.empty()) {
    grec.SourceId = FindSource(grec, name);
    KVTW_Log(kRoutine, "Opening " + Quoted(ProductName(grec.SourceId)));
  } else {
    // Id 0 with an empty name asks the manager for its default source.
    grec.SourceId.ProductName[0] = '\0';
    grec.SourceId.Id = 0;
    KVTW_Log(kRoutine, "Opening default source");
  }
  // The manager writes the opened source's identity back into SourceId, the same record that
  // MSG_CLOSEDS passes later.
  if (KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_OPENDS, &grec.SourceId)) {
    grec.nState = 4;
    KVTW_RegisterCallback(grec);
    KVTW_SetCustomDSData(grec);
  } else {
    KVTW_SetErrorDetail(grec, ED_DSM_FAILURE);
  }
  if (grec.nState == 4) {
    KVTW_Log(kRoutine, OpenedText(grec.SourceId));
  } else {
    KVTW_LogResult(kRoutine, false);
  }
  return grec.nState == 4;
}

bool KVTW_CloseSource(TGrec& grec) {
  static const char* const kRoutine = "KVTW_CloseSource";
  KVTW_Log(kRoutine, "begin");
  grec.breakModalLoop = true;
  // Reset so that the code of an earlier request does not outlast a close that sends none.
  grec.rc = twain::TWRC_SUCCESS;
  if (grec.nState == 5) KVTW_DisableSource(grec);
  if (korvel::engine::KeepSource(grec)) {
    KVTW_Log(kRoutine, "Kept open, for the next operation");
    return true;
  }
  // Unless the source was kept, state 6 or 7 sends no request here and gives false, so transfers
  // have to be ended first. A refused MSG_CLOSEDS leaves the record in state 4 and its notices
  // open.
  if (grec.nState == 4 &&
      KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_CLOSEDS, &grec.SourceId)) {
    grec.nState = 3;
    grec.Notices.Close();
  }
  KVTW_LogResult(kRoutine, grec.nState < 4);
  return grec.nState < 4;
}

bool KVTW_DisableSource(TGrec& grec) {
  static const char* const kRoutine = "KVTW_DisableSource";
  KVTW_Log(kRoutine, "begin");
  grec.breakModalLoop = true;
  if (grec.nState == 5) {
    KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_USERINTERFACE, twain::MSG_DISABLEDS, &grec.twUI);
    // The state drops whatever the source answers, so KVTW_CloseSource can go on to MSG_CLOSEDS.
    grec.nState = 4;
  }
  // Runs in every state, so listed windows are enabled again even when the source was not.
  korvel::engine::EnableWindowList(grec);
  KVTW_EmptyMessageQueue(grec);
  KVTW_LogResult(kRoutine, grec.nState < 5);
  return grec.nState < 5;
}

namespace korvel::engine {

void EnableWindowList(TGrec& grec) {
  for (HWND window : grec.WindowList) {
    if (IsWindow(window)) EnableWindow(window, TRUE);
  }
  grec.WindowList.clear();
}

}  // namespace korvel::engine
