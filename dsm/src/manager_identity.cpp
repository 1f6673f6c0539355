// DAT_IDENTITY: listing, the default source, the user's choice, opening and
// closing sources.
#include <string>

#include "default_source.h"
#include "dsm_log.h"
#include "identity.h"
#include "manager.h"
#include "manager_entry_points.h"
#include "source_chooser.h"

namespace korvel::dsm {

using namespace twain;

namespace {

// Why a library refused to open or close a source: its own condition code, asked
// at once, because the application asks the manager afterwards.
TW_UINT16 RefusalCondition(const SourceLibrary& library, TW_IDENTITY& origin) {
  TW_STATUS status{};
  const TW_UINT16 rc = library.Call(&origin, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
  if (rc != TWRC_SUCCESS || status.ConditionCode == TWCC_SUCCESS) return TWCC_BUMMER;
  return status.ConditionCode;
}

// A TWAIN 2 source gets them before it is opened. One that refuses them is
// opened all the same, as a source of the older protocol.
void GiveEntryPoints(const SourceLibrary& library, TW_IDENTITY& origin, const TW_IDENTITY& source) {
  TW_ENTRYPOINT points = ManagerEntryPoints();
  if (library.Call(&origin, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &points) != TWRC_SUCCESS) {
    Log("source \"" + ProductName(source) + "\" refused the manager's entry points");
  }
}

}  // namespace

Reply Manager::Identity(TW_IDENTITY& origin, Application& app, TW_UINT16 msg, TW_IDENTITY* record) {
  if (record == nullptr) return Failed(TWCC_BADVALUE);
  switch (msg) {
    case MSG_GETFIRST:
      return GetFirst(origin, app, *record);
    case MSG_GETNEXT:
      return GetNext(app, *record);
    case MSG_GETDEFAULT:
      return GetDefault(origin, *record);
    case MSG_USERSELECT:
      return UserSelect(origin, app, *record);
    case MSG_OPENDS:
      return OpenSource(origin, app, *record);
    case MSG_CLOSEDS:
      return CloseSource(origin, app, *record);
    default:
      return Failed(TWCC_BADPROTOCOL);
  }
}

Reply Manager::GetFirst(const TW_IDENTITY& origin, Application& app, TW_IDENTITY& record) {
  fCatalog.Refresh(origin);
  app.listing.clear();
  for (const CatalogSource& source : fCatalog.Sources()) app.listing.push_back(source.identity);
  app.nextListed = 0;
  return GetNext(app, record);
}

Reply Manager::GetNext(Application& app, TW_IDENTITY& record) {
  // The record stays as it was at the end of the list.
  if (app.nextListed >= app.listing.size()) return Answered(TWRC_ENDOFLIST);
  record = app.listing[app.nextListed++];
  return kSucceeded;
}

const CatalogSource* Manager::DefaultSource() const {
  if (fCatalog.Sources().empty()) return nullptr;
  const CatalogSource* remembered = fCatalog.Find(LoadDefaultSourceName());
  return remembered != nullptr ? remembered : &fCatalog.Sources().front();
}

Reply Manager::GetDefault(const TW_IDENTITY& origin, TW_IDENTITY& record) {
  fCatalog.EnsureListed(origin);
  const CatalogSource* source = DefaultSource();
  if (source == nullptr) return Failed(TWCC_NODS);
  record = source->identity;
  return kSucceeded;
}

Reply Manager::UserSelect(const TW_IDENTITY& origin, const Application& app, TW_IDENTITY& record) {
  fCatalog.EnsureListed(origin);
  const CatalogSource* preset = DefaultSource();
  if (preset == nullptr) return Failed(TWCC_NODS);
  std::vector<std::string> names;
  for (const CatalogSource& source : fCatalog.Sources())
    names.push_back(ProductName(source.identity));
  const size_t presetIndex = static_cast<size_t>(preset - fCatalog.Sources().data());
  const std::optional<size_t> chosen = ChooseSource(names, presetIndex, app.parent);
  // A dialog runs a message loop, so the listing is looked up again afterwards.
  const CatalogSource* source = chosen ? fCatalog.Find(names[*chosen]) : nullptr;
  if (source == nullptr) {
    Log("source selection cancelled");
    return Answered(TWRC_CANCEL);
  }
  record = source->identity;
  Log("source \"" + names[*chosen] + "\" selected");
  SaveDefaultSourceName(names[*chosen]);
  return kSucceeded;
}

Reply Manager::OpenSource(TW_IDENTITY& origin, const Application& app, TW_IDENTITY& record) {
  fCatalog.EnsureListed(origin);
  const std::string name = ProductName(record);
  const TW_UINT32 listedId = record.Id;
  const CatalogSource* source = nullptr;
  if (!name.empty()) {
    source = fCatalog.Find(name);
  } else if (listedId != 0) {
    source = fCatalog.FindId(listedId);
  } else {
    source = DefaultSource();
  }
  if (source == nullptr) {
    Log("no source \"" + name + "\" to open");
    return Failed(TWCC_NODS);
  }
  // A library serves one device per application: its requests carry no destination.
  for (const auto& [id, connection] : app.connections) {
    if (ProductName(connection.source) == ProductName(source->identity)) {
      return Failed(TWCC_SEQERROR);
    }
    if (connection.library == source->library) return Failed(TWCC_MAXCONNECTIONS);
  }
  TW_IDENTITY identity = source->identity;
  identity.Id = NewId();
  const TW_UINT32 id = identity.Id;
  const std::shared_ptr<SourceLibrary> library = source->library;
  if ((identity.SupportedGroups & DF_DS2) != 0) GiveEntryPoints(*library, origin, identity);
  const TW_UINT16 rc = library->Call(&origin, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity);
  if (rc != TWRC_SUCCESS) {
    Log("source \"" + ProductName(identity) + "\" refused to open");
    return {rc, RefusalCondition(*library, origin)};
  }
  TerminateTexts(identity);
  identity.Id = id;
  if (Application* opener = Find(&origin)) {
    opener->connections.emplace(id, Connection{identity, library});
    fBoard.Open(origin, identity, opener->parent, opener->thread);
  }
  record = identity;
  Log("source \"" + ProductName(identity) + "\" opened as " + std::to_string(id) +
      " for application " + std::to_string(origin.Id));
  return kSucceeded;
}

Reply Manager::CloseSource(TW_IDENTITY& origin, const Application& app, TW_IDENTITY& record) {
  const TW_UINT32 id = record.Id;
  auto it = app.connections.find(id);
  if (it == app.connections.end()) return Failed(TWCC_BADDEST);
  TW_IDENTITY identity = it->second.source;
  const std::shared_ptr<SourceLibrary> library = it->second.library;
  const TW_UINT16 rc = library->Call(&origin, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &identity);
  if (rc != TWRC_SUCCESS) {
    // The connection stays.
    Log("source " + std::to_string(id) + " refused to close");
    return {rc, RefusalCondition(*library, origin)};
  }
  // Looked up again: the call may have run a message loop that reached the manager.
  if (Application* again = Find(&origin)) again->connections.erase(id);
  fBoard.Close(origin.Id, id);
  Log("source " + std::to_string(id) + " closed");
  return kSucceeded;
}

}  // namespace korvel::dsm
