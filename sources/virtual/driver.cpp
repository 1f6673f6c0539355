/*
 * Receives the TWAIN calls made to the library, journals them and routes them by the application's
 * Id. Entry wraps Dispatch, which answers listing and identity requests without a connection, then
 * handles entry points and opening, and passes the rest to the application's Connection. Without a
 * connection a request goes to fRefusals, which keeps why an earlier one was refused. Listing
 * starts with MSG_GETFIRST, and a connection lives from a successful MSG_OPENDS to a MSG_CLOSEDS
 * in state 4.
 */
#include "sources/virtual/driver.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "sources/virtual/journal.h"
#include "sources/virtual/names.h"
#include "sources/virtual/profile_folder.h"
#include "twain/protocol/device_listing.h"

// The library announces one source per device profile.
KORVEL_DECLARE_DEVICE_LISTING;

namespace vscan {
namespace {

using namespace twain;

template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  // Clearing the field first and copying at most N - 1 bytes keeps it zero-terminated: a field of
  // 34 takes 33 characters.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

std::string ProductName(const TW_IDENTITY& identity) {
  // Bounded by the field, as a name from the application may lack its terminating zero.
  return std::string(identity.ProductName,
                     strnlen(identity.ProductName, sizeof identity.ProductName));
}

// The identity of a device; the manager keeps the Id it assigns.
void Describe(const DeviceProfile& profile, TW_IDENTITY& identity) {
  identity.Version.MajorNum = profile.versionMajor;
  identity.Version.MinorNum = profile.versionMinor;
  identity.Version.Language = TWLG_USERLOCALE;
  identity.Version.Country = TWCY_USA;
  CopyText(identity.Version.Info, profile.versionInfo);
  identity.ProtocolMajor = TWON_PROTOCOLMAJOR;
  identity.ProtocolMinor = TWON_PROTOCOLMINOR;
  // DF_DS2 marks a TWAIN 2 source, the kind that can be given the manager's memory functions
  // through DAT_ENTRYPOINT.
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
  CopyText(identity.Manufacturer, profile.manufacturer);
  CopyText(identity.ProductFamily, profile.productFamily);
  CopyText(identity.ProductName, profile.productName);
}

}  // namespace

// Built on the first call and kept between calls, so connections and the listing position survive
// from one DS_Entry to the next.
Driver& Driver::Instance() {
  static Driver driver;
  return driver;
}

TW_UINT16 Driver::Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                        void* data) {
  JournalLine line(dg, dat, msg);
  Reply reply;
  try {
    reply = Dispatch(origin, dg, dat, msg, data, line);
  } catch (const std::exception& error) {
    // Journaled before it is passed on, so the failing call leaves its line too.
    WriteJournal(line.ExceptionText(error.what()));
    throw;
  }
  WriteJournal(line.Text(reply.rc, reply.cc));
  return reply.rc;
}

// The order of the tests matters: listing and MSG_GET work with a null origin, and entry points
// and opening work before a connection exists. What follows needs one.
Reply Driver::Dispatch(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data,
                       JournalLine& line) {
  const bool identity = dg == DG_CONTROL && dat == DAT_IDENTITY;
  if (identity && (msg == MSG_GETFIRST || msg == MSG_GETNEXT)) {
    return List(msg, static_cast<TW_IDENTITY*>(data), line);
  }
  if (identity && msg == MSG_GET) return Identify(origin, static_cast<TW_IDENTITY*>(data), line);
  if (origin == nullptr) return Reply::Failure(TWCC_BADDEST);
  line.Add("app", origin->Id);
  const uint32_t id = origin->Id;  // packed field: copied before passing by reference
  if (dg == DG_CONTROL && dat == DAT_ENTRYPOINT) {
    const Reply reply = fEntryPoints.Take(id, msg, data, fConnections.contains(id));
    if (reply.rc != TWRC_SUCCESS) fRefusals.NoteFor(fConnections, id, reply.cc);
    return reply;
  }
  if (identity && msg == MSG_OPENDS) {
    const Reply reply = Open(*origin, static_cast<TW_IDENTITY*>(data), line);
    // Tests for the connection, not the reply: a second MSG_OPENDS is refused although the first
    // connection is still there, and then no refusal is kept.
    if (fConnections.contains(id)) {
      fRefusals.Forget(id);
    } else {
      fRefusals.Note(id, reply.cc);
    }
    return reply;
  }
  const auto found = fConnections.find(id);
  if (found == fConnections.end()) return RefusalStatus(id, dg, dat, msg, data, line);
  Connection& connection = *found->second;
  // Runs before the state is read, so the journal shows the state the request is handled in.
  connection.BeginAnnouncedBatch(dg, dat, msg);
  line.SetState(connection.State());
  // Handled here because closing removes the connection from the map, which destroys it.
  if (identity && msg == MSG_CLOSEDS) return Close(*origin, line);
  return connection.Handle(dg, dat, msg, data, line);
}

Reply Driver::List(uint16_t msg, TW_IDENTITY* identity, JournalLine& line) {
  if (identity == nullptr) return Reply::Failure(TWCC_BADVALUE);
  // The profiles are read once per listing, so a change in the folder does not shift the
  // positions. With two profiles the third request gives TWRC_ENDOFLIST, as does MSG_GETNEXT
  // before any MSG_GETFIRST.
  if (msg == MSG_GETFIRST) {
    fListed = ReadProfiles();
    fNextListed = 0;
  }
  if (fNextListed >= fListed.size()) return Reply::Code(TWRC_ENDOFLIST);
  Describe(fListed[fNextListed++], *identity);
  line.Add("product", ProductName(*identity));
  return Reply::Success();
}

// Before opening: the first device, as one library is one source to the
// standard manager; once open: the application's device.
Reply Driver::Identify(const TW_IDENTITY* origin, TW_IDENTITY* identity, JournalLine& line) {
  if (identity == nullptr) return Reply::Failure(TWCC_BADVALUE);
  auto open = fConnections.end();
  if (origin != nullptr) {
    const uint32_t id = origin->Id;
    open = fConnections.find(id);
  }
  if (open != fConnections.end()) {
    *identity = open->second->Identity();
  } else {
    const std::vector<DeviceProfile> profiles = ReadProfiles();
    if (profiles.empty()) return Reply::Failure(TWCC_NODS);
    Describe(profiles.front(), *identity);
  }
  line.Add("product", ProductName(*identity));
  return Reply::Success();
}

// Finds the profile by product name, completes the caller's identity and stores a connection under
// the application's Id. The first profile with that name decides, even when it makes the opening
// fail.
Reply Driver::Open(const TW_IDENTITY& origin, TW_IDENTITY* source, JournalLine& line) {
  line.SetState(3);
  if (source == nullptr) return Reply::Failure(TWCC_BADVALUE);
  const std::string name = ProductName(*source);
  line.Add("product", name);
  const uint32_t id = origin.Id;
  // An application has at most one connection, as the map is keyed by its Id.
  if (fConnections.contains(id)) return Reply::Failure(TWCC_MAXCONNECTIONS);
  const korvel::source::EntryPoints entryPoints = fEntryPoints.ForOpen(id);
  for (DeviceProfile& profile : ReadProfiles()) {
    if (profile.productName != name) continue;
    // The profile asks for a fault here; Entry journals the exception and lets it through.
    if (profile.throwOnDat == DAT_IDENTITY) throw std::runtime_error(profile.throwMessage);
    if (profile.failOpen) return Reply::Failure(TWCC_CHECKDEVICEONLINE);
    // Comes before the connection is made, which takes the completed identity and the moved
    // profile.
    Describe(profile, *source);
    fConnections.emplace(
        id, std::make_unique<Connection>(origin, *source, std::move(profile), entryPoints));
    return Reply::Success();
  }
  return Reply::Failure(TWCC_NODS);
}

// Without a connection only the reason of a refused request can be asked, once.
Reply Driver::RefusalStatus(uint32_t id, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data,
                            JournalLine& line) {
  const Reply reply = fRefusals.Answer(id, dg, dat, msg, data);
  if (reply.rc == TWRC_SUCCESS) {
    line.Add("out.cc", ConditionCodeName(static_cast<const TW_STATUS*>(data)->ConditionCode));
  }
  return reply;
}

Reply Driver::Close(const TW_IDENTITY& origin, JournalLine&) {
  const uint32_t id = origin.Id;
  // Not compared with end(), because Dispatch calls this only after finding the connection.
  const auto found = fConnections.find(id);
  // State 4 is open but not enabled. In another state the connection stays and remembers the
  // condition for a later status request.
  if (found->second->State() != 4) {
    found->second->SetLastCondition(TWCC_SEQERROR);
    return Reply::Failure(TWCC_SEQERROR);
  }
  fConnections.erase(found);
  return Reply::Success();
}

}  // namespace vscan
