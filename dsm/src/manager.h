// The Data Source Manager: applications, their connections to sources, the
// manager's own triplets and the routing of every other one.
#pragma once

#include <map>

#include "application.h"
#include "reply.h"
#include "source_catalog.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::dsm {

class Manager {
 public:
  static Manager& Instance();

  twain::TW_UINT16 Entry(twain::TW_IDENTITY* origin, twain::TW_IDENTITY* dest, twain::TW_UINT32 dg,
                         twain::TW_UINT16 dat, twain::TW_UINT16 msg, void* data);

 private:
  Application* Find(const twain::TW_IDENTITY* origin);
  void Remember(const twain::TW_IDENTITY* origin, const Reply& reply);
  twain::TW_UINT32 NewId();

  Reply Control(twain::TW_IDENTITY& origin, twain::TW_UINT32 dg, twain::TW_UINT16 dat,
                twain::TW_UINT16 msg, void* data);
  Reply OpenManager(twain::TW_IDENTITY& origin, void* data);
  Reply CloseManager(twain::TW_IDENTITY& origin);
  twain::TW_UINT16 ManagerStatus(const twain::TW_IDENTITY* origin, twain::TW_UINT16 msg,
                                 void* data);
  twain::TW_UINT16 Route(twain::TW_IDENTITY& origin, const twain::TW_IDENTITY& dest,
                         twain::TW_UINT32 dg, twain::TW_UINT16 dat, twain::TW_UINT16 msg,
                         void* data);

  // DAT_IDENTITY, in manager_identity.cpp.
  Reply Identity(twain::TW_IDENTITY& origin, Application& app, twain::TW_UINT16 msg,
                 twain::TW_IDENTITY* record);
  Reply GetFirst(Application& app, twain::TW_IDENTITY& record);
  Reply GetNext(Application& app, twain::TW_IDENTITY& record);
  Reply GetDefault(twain::TW_IDENTITY& record);
  Reply UserSelect(const Application& app, twain::TW_IDENTITY& record);
  Reply OpenSource(twain::TW_IDENTITY& origin, const Application& app, twain::TW_IDENTITY& record);
  Reply CloseSource(twain::TW_IDENTITY& origin, const Application& app, twain::TW_IDENTITY& record);
  const CatalogSource* DefaultSource() const;

  std::map<twain::TW_UINT32, Application> fApplications;  // by application Id
  // Condition of the last request from a caller with no open connection.
  twain::TW_UINT16 fUnconnectedCondition = twain::TWCC_SUCCESS;
  twain::TW_UINT32 fLastId = 0;
  SourceCatalog fCatalog;
};

}  // namespace korvel::dsm
