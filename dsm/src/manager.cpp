/*
 * Takes each request that enters through Entry and decides who answers it: the notice board for a
 * source's DAT_NULL, the manager for its own triplets, or the library of an open source for the
 * rest. Failures leave a condition code behind, kept with the application or, for a caller that
 * has not opened the manager, in fUnconnectedCondition, until DAT_STATUS fetches it. An
 * application must open the manager before it can reach a source, and close its sources before it
 * closes the manager.
 */
#include "manager.h"

#include <string>

#include "dsm_log.h"
#include "identity.h"
#include "win/window.h"

namespace korvel::dsm {

using namespace twain;

Manager& Manager::Instance() {
  static Manager manager;
  return manager;
}

TW_UINT16 Manager::Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                         TW_UINT16 msg, void* data) {
  if (origin == nullptr) {
    // Without an identity there is no application to keep the condition with.
    fUnconnectedCondition = TWCC_BADVALUE;
    return TWRC_FAILURE;
  }
  // A source's notice may come from any thread: it touches the board only.
  if (dg == DG_CONTROL && dat == DAT_NULL) {
    // Here origin is the source and dest the application. A missing dest becomes Id 0, which
    // OpenManager gives to no application, so the board refuses the notice and keeps the condition
    // for the source.
    if (dest == nullptr) return fBoard.Deliver(*origin, TW_IDENTITY{}, msg).rc;
    return fBoard.Deliver(*origin, *dest, msg).rc;
  }
  const bool callback = dat == DAT_CALLBACK || dat == DAT_CALLBACK2;
  const bool managerTriplet = dat == DAT_PARENT || dat == DAT_IDENTITY || callback;
  // The manager's own triplets stay here even with a destination: DAT_CALLBACK names a source in
  // dest but is answered by RegisterCallback.
  if (dest != nullptr && !managerTriplet) return Route(*origin, *dest, dg, dat, msg, data);
  // Returns without reaching Remember below, which would overwrite the condition just reported.
  if (dg == DG_CONTROL && dat == DAT_STATUS) return ManagerStatus(origin, msg, data);
  const Reply reply = callback && dg == DG_CONTROL ? RegisterCallback(*origin, dest, dat, msg, data)
                                                   : Control(*origin, dg, dat, msg, data);
  // The application is looked up after the request has run: a successful MSG_OPENDSM finds its new
  // entry, while after MSG_CLOSEDSM the entry is gone and the code goes to fUnconnectedCondition.
  Remember(origin, reply);
  return reply.rc;
}

Application* Manager::Find(const TW_IDENTITY* origin) {
  const TW_UINT32 id = origin->Id;  // a copy: the record is packed
  auto it = fApplications.find(id);
  return it == fApplications.end() ? nullptr : &it->second;
}

void Manager::Remember(const TW_IDENTITY* origin, const Reply& reply) {
  Application* app = Find(origin);
  (app != nullptr ? app->condition : fUnconnectedCondition) = reply.cc;
}

// Zero is skipped because it marks a record without an Id: after 0xFFFFFFFF the counter wraps to 0
// and moves on to 1. The table is checked too, since an application may bring an Id of its own.
TW_UINT32 Manager::NewId() {
  do {
    ++fLastId;
  } while (fLastId == 0 || fApplications.contains(fLastId));
  return fLastId;
}

Reply Manager::Control(TW_IDENTITY& origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                       void* data) {
  if (dg != DG_CONTROL) return Failed(TWCC_BADPROTOCOL);
  if (dat == DAT_PARENT && msg == MSG_OPENDSM) return OpenManager(origin, data);
  if (dat == DAT_PARENT && msg == MSG_CLOSEDSM) return CloseManager(origin);
  if (dat == DAT_IDENTITY) {
    Application* app = Find(&origin);
    if (app == nullptr) return Failed(TWCC_SEQERROR);
    return Identity(origin, *app, msg, static_cast<TW_IDENTITY*>(data));
  }
  if (dat == DAT_ENTRYPOINT) return EntryPoint(origin, msg, data);
  return Failed(TWCC_BADPROTOCOL);
}

Reply Manager::OpenManager(TW_IDENTITY& origin, void* data) {
  if (data == nullptr) return Failed(TWCC_BADVALUE);
  if (Find(&origin) != nullptr) return Failed(TWCC_SEQERROR);
  if (origin.Id == 0) origin.Id = NewId();
  const TW_UINT32 id = origin.Id;
  // Tells a TWAIN 2 application, through its own record, that this manager speaks TWAIN 2 as well.
  if ((origin.SupportedGroups & DF_APP2) != 0) origin.SupportedGroups |= DF_DSM2;
  Application app;
  app.parent = *static_cast<HWND*>(data);
  app.thread = GetCurrentThreadId();
  fApplications.emplace(id, std::move(app));
  Log("application " + std::to_string(origin.Id) + " \"" + ProductName(origin) +
      "\" opened the manager");
  return kSucceeded;
}

Reply Manager::CloseManager(TW_IDENTITY& origin) {
  const Application* app = Find(&origin);
  // Open connections must be closed first, since erasing the application would drop them without a
  // MSG_CLOSEDS to their sources.
  if (app == nullptr || !app->connections.empty()) return Failed(TWCC_SEQERROR);
  const TW_UINT32 id = origin.Id;
  fApplications.erase(id);
  Log("application " + std::to_string(origin.Id) + " closed the manager");
  // The catalog is shared by all applications, so it is released only when the last one leaves.
  if (fApplications.empty()) fCatalog.Release();
  return kSucceeded;
}

TW_UINT16 Manager::ManagerStatus(const TW_IDENTITY* origin, TW_UINT16 msg, void* data) {
  if (msg != MSG_GET || data == nullptr) {
    Remember(origin, Failed(msg != MSG_GET ? TWCC_BADPROTOCOL : TWCC_BADVALUE));
    return TWRC_FAILURE;
  }
  auto* status = static_cast<TW_STATUS*>(data);
  // A source asking after its notice.
  if (const std::optional<TW_UINT16> notice = fBoard.TakeCondition(origin->Id)) {
    status->ConditionCode = *notice;
    status->Data = 0;
    return TWRC_SUCCESS;
  }
  Application* app = Find(origin);
  TW_UINT16& condition = app != nullptr ? app->condition : fUnconnectedCondition;
  status->ConditionCode = condition;
  status->Data = 0;
  // Reading resets the condition: a second MSG_GET in a row reports TWCC_SUCCESS.
  condition = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

TW_UINT16 Manager::Route(TW_IDENTITY& origin, const TW_IDENTITY& dest, TW_UINT32 dg, TW_UINT16 dat,
                         TW_UINT16 msg, void* data) {
  Application* app = Find(&origin);
  if (app == nullptr) {
    fUnconnectedCondition = TWCC_SEQERROR;
    return TWRC_FAILURE;
  }
  const TW_UINT32 id = dest.Id;
  auto it = app->connections.find(id);
  if (it == app->connections.end()) {
    Log("request to unknown source " + std::to_string(dest.Id));
    app->condition = TWCC_BADDEST;
    return TWRC_FAILURE;
  }
  // Covers the routing only. A failure of the source is not copied here; a DAT_STATUS with the
  // source as destination is routed to it like other requests.
  app->condition = TWCC_SUCCESS;
  if (dg == DG_CONTROL) {
    // Comes before the call, so a wake-up message that carries a notice is answered here and does
    // not reach the source.
    if (const std::optional<TW_UINT16> held = HeldNotice(origin, id, dat, msg, data)) return *held;
  }
  // Held for the call: a request the source handles may close the connection.
  const std::shared_ptr<SourceLibrary> library = it->second.library;
  const TW_UINT16 rc = library->Call(&origin, dg, dat, msg, data);
  // Passes the Id rather than `it`, which may no longer be valid after the call.
  if (dg == DG_CONTROL && dat == DAT_USERINTERFACE) NoteEnabling(origin, id, msg, rc);
  return rc;
}

}  // namespace korvel::dsm
