#include "manager.h"

#include <string>

#include "dsm_log.h"
#include "identity.h"

namespace korvel::dsm {

using namespace twain;

Manager& Manager::Instance() {
  static Manager manager;
  return manager;
}

TW_UINT16 Manager::Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                         TW_UINT16 msg, void* data) {
  if (origin == nullptr) {
    fUnconnectedCondition = TWCC_BADVALUE;
    return TWRC_FAILURE;
  }
  const bool managerTriplet = dat == DAT_PARENT || dat == DAT_IDENTITY;
  if (dest != nullptr && !managerTriplet) return Route(*origin, *dest, dg, dat, msg, data);
  if (dg == DG_CONTROL && dat == DAT_STATUS) return ManagerStatus(origin, msg, data);
  const Reply reply = Control(*origin, dg, dat, msg, data);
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
  return Failed(TWCC_BADPROTOCOL);
}

Reply Manager::OpenManager(TW_IDENTITY& origin, void* data) {
  if (data == nullptr) return Failed(TWCC_BADVALUE);
  if (Find(&origin) != nullptr) return Failed(TWCC_SEQERROR);
  if (origin.Id == 0) origin.Id = NewId();
  const TW_UINT32 id = origin.Id;
  Application app;
  app.parent = *static_cast<HWND*>(data);
  fApplications.emplace(id, std::move(app));
  Log("application " + std::to_string(origin.Id) + " \"" + ProductName(origin) +
      "\" opened the manager");
  return kSucceeded;
}

Reply Manager::CloseManager(TW_IDENTITY& origin) {
  const Application* app = Find(&origin);
  if (app == nullptr || !app->connections.empty()) return Failed(TWCC_SEQERROR);
  const TW_UINT32 id = origin.Id;
  fApplications.erase(id);
  Log("application " + std::to_string(origin.Id) + " closed the manager");
  if (fApplications.empty()) fCatalog.Release();
  return kSucceeded;
}

TW_UINT16 Manager::ManagerStatus(const TW_IDENTITY* origin, TW_UINT16 msg, void* data) {
  if (msg != MSG_GET || data == nullptr) {
    Remember(origin, Failed(msg != MSG_GET ? TWCC_BADPROTOCOL : TWCC_BADVALUE));
    return TWRC_FAILURE;
  }
  Application* app = Find(origin);
  TW_UINT16& condition = app != nullptr ? app->condition : fUnconnectedCondition;
  auto* status = static_cast<TW_STATUS*>(data);
  status->ConditionCode = condition;
  status->Data = 0;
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
  app->condition = TWCC_SUCCESS;
  // Held for the call: a request the source handles may close the connection.
  const std::shared_ptr<SourceLibrary> library = it->second.library;
  return library->Call(&origin, dg, dat, msg, data);
}

}  // namespace korvel::dsm
