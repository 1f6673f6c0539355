// The Data Source Manager: applications, their connections to sources, the
// manager's own triplets and the routing of every other one.
#pragma once

#include <map>
#include <optional>

#include "application.h"
#include "notice_board.h"
#include "reply.h"
#include "source_catalog.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::dsm {

// The process-wide state behind DSM_Entry. The application table, the Id counter and the
// conditions here have no lock; only the notice board brings its own, which is why Entry hands
// DAT_NULL to it before touching anything else.
class Manager {
 public:
  static Manager& Instance();

  twain::TW_UINT16 Entry(twain::TW_IDENTITY* origin, twain::TW_IDENTITY* dest, twain::TW_UINT32 dg,
                         twain::TW_UINT16 dat, twain::TW_UINT16 msg, void* data);

 private:
  // Null when the Id has not opened the manager. The pointer must be fetched again after a call
  // into a source or a dialog, which may have closed the application.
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
  // Refreshes the catalog and copies it into the application's own listing, so another
  // application's refresh does not disturb a walk with GetNext.
  Reply GetFirst(const twain::TW_IDENTITY& origin, Application& app, twain::TW_IDENTITY& record);
  Reply GetNext(Application& app, twain::TW_IDENTITY& record);
  Reply GetDefault(const twain::TW_IDENTITY& origin, twain::TW_IDENTITY& record);
  Reply UserSelect(const twain::TW_IDENTITY& origin, const Application& app,
                   twain::TW_IDENTITY& record);
  // Picks the source by product name, else by Id, else the default. Each opening gets a new Id,
  // not the listed one. A source already open in this application gives TWCC_SEQERROR, a different
  // source of a library in use TWCC_MAXCONNECTIONS.
  Reply OpenSource(twain::TW_IDENTITY& origin, const Application& app, twain::TW_IDENTITY& record);
  Reply CloseSource(twain::TW_IDENTITY& origin, const Application& app, twain::TW_IDENTITY& record);
  // The remembered source if it is still listed, else the first one, null when there are none. It
  // points into the catalog, so don't hold it across a refresh.
  const CatalogSource* DefaultSource() const;

  // TWAIN 2, in manager_twain2.cpp.
  Reply EntryPoint(const twain::TW_IDENTITY& origin, twain::TW_UINT16 msg, void* data);
  Reply RegisterCallback(const twain::TW_IDENTITY& origin, const twain::TW_IDENTITY* dest,
                         twain::TW_UINT16 dat, twain::TW_UINT16 msg, const void* data);
  // The application's DAT_EVENT takes a held notice; a DAT_USERINTERFACE
  // request moves the connection's state.
  std::optional<twain::TW_UINT16> HeldNotice(const twain::TW_IDENTITY& origin,
                                             twain::TW_UINT32 source, twain::TW_UINT16 dat,
                                             twain::TW_UINT16 msg, void* data);
  // TWRC_CHECKSTATUS counts as enabled too, but only TWRC_SUCCESS to MSG_DISABLEDS ends the
  // enabling.
  void NoteEnabling(const twain::TW_IDENTITY& origin, twain::TW_UINT32 source, twain::TW_UINT16 msg,
                    twain::TW_UINT16 rc);

  std::map<twain::TW_UINT32, Application> fApplications;  // by application Id
  // Condition of the last request from a caller with no open connection.
  twain::TW_UINT16 fUnconnectedCondition = twain::TWCC_SUCCESS;
  twain::TW_UINT32 fLastId = 0;
  // Declared after fApplications and fLastId, which NewId reads, so both exist before the catalog
  // can ask for an Id. The captured `this` ties it to this object.
  SourceCatalog fCatalog{[this] { return NewId(); }};
  NoticeBoard fBoard;
};

}  // namespace korvel::dsm
