// The manager's TWAIN 2 triplets: its entry points for applications, the
// callbacks it keeps, and the notices it holds for an application's next
// DAT_EVENT.
#include "manager.h"
#include "manager_entry_points.h"

namespace korvel::dsm {

using namespace twain;

Reply Manager::EntryPoint(const TW_IDENTITY& origin, TW_UINT16 msg, void* data) {
  if (Find(&origin) == nullptr) return Failed(TWCC_SEQERROR);
  if (msg != MSG_GET) return Failed(TWCC_BADPROTOCOL);
  auto* record = static_cast<TW_ENTRYPOINT*>(data);
  if (record == nullptr) return Failed(TWCC_BADVALUE);
  *record = ManagerEntryPoints();
  return kSucceeded;
}

Reply Manager::RegisterCallback(const TW_IDENTITY& origin, const TW_IDENTITY* dest, TW_UINT16 dat,
                                TW_UINT16 msg, const void* data) {
  Application* app = Find(&origin);
  if (app == nullptr) return Failed(TWCC_SEQERROR);
  if (msg != MSG_REGISTER_CALLBACK) return Failed(TWCC_BADPROTOCOL);
  if (dest == nullptr) return Failed(TWCC_BADDEST);
  const TW_UINT32 source = dest->Id;
  auto it = app->connections.find(source);
  // Only an open source that is not enabled (state 4) takes a callback.
  if (it == app->connections.end() || it->second.enabled) return Failed(TWCC_SEQERROR);
  if (data == nullptr) return Failed(TWCC_BADVALUE);
  TW_MEMREF proc = nullptr;
  uintptr_t refCon = 0;
  if (dat == DAT_CALLBACK) {
    const auto* record = static_cast<const TW_CALLBACK*>(data);
    proc = record->CallBackProc;
    refCon = record->RefCon;
  } else {
    const auto* record = static_cast<const TW_CALLBACK2*>(data);
    proc = record->CallBackProc;
    refCon = record->RefCon;
  }
  fBoard.Register(origin.Id, source, reinterpret_cast<DSMENTRYPROC>(proc), refCon);
  return kSucceeded;
}

std::optional<TW_UINT16> Manager::HeldNotice(const TW_IDENTITY& origin, TW_UINT32 source,
                                             TW_UINT16 dat, TW_UINT16 msg, void* data) {
  if (dat != DAT_EVENT || msg != MSG_PROCESSEVENT || data == nullptr) return std::nullopt;
  auto* event = static_cast<TW_EVENT*>(data);
  const std::optional<TW_UINT16> held = fBoard.TakeHeld(origin.Id, source, event->pEvent);
  if (!held) return std::nullopt;
  event->TWMessage = *held;
  return TWRC_DSEVENT;
}

void Manager::NoteEnabling(const TW_IDENTITY& origin, TW_UINT32 source, TW_UINT16 msg,
                           TW_UINT16 rc) {
  // Looked up again: the request may have run a message loop that reached the manager.
  Application* app = Find(&origin);
  if (app == nullptr) return;
  auto it = app->connections.find(source);
  if (it == app->connections.end()) return;
  const bool enabled = rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS;
  if ((msg == MSG_ENABLEDS || msg == MSG_ENABLEDSUIONLY) && enabled) it->second.enabled = true;
  if (msg == MSG_DISABLEDS && rc == TWRC_SUCCESS) {
    it->second.enabled = false;
    fBoard.DropHeld(origin.Id, source);
  }
}

}  // namespace korvel::dsm
