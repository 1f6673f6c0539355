/*
 * Answers the requests of applications to a driver's library. Entry wraps Dispatch, turns running
 * out of memory into a reply and hands the outcome to the request's notes. Dispatch serves listing
 * and identity without a connection, and entry points and opening by the application's id; what
 * remains goes to the Connection kept under that id. An application without a connection has the
 * reason of its last refusal kept in fRefusals, where a later status request finds it. The list
 * being walked is one for the whole library, not one per application.
 */
#include "sources/kit/library.h"

#include <cstring>
#include <exception>
#include <new>

#include "sources/kit/names.h"

namespace korvel::source {

using namespace twain;

std::string ProductNameOf(const TW_IDENTITY& identity) {
  // strnlen stops at the end of the field, which may be filled without a terminating zero.
  return std::string(identity.ProductName,
                     strnlen(identity.ProductName, sizeof identity.ProductName));
}

TW_UINT16 Library::Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                         void* data) {
  NoNotes none;
  // The driver may return no notes; the empty ones then stand in, so the code below need not test
  // for null.
  const std::unique_ptr<RequestNotes> kept = fDriver.NotesFor(dg, dat, msg);
  RequestNotes& notes = kept ? *kept : none;
  Reply reply;
  try {
    reply = Dispatch(origin, dg, dat, msg, data, notes);
  } catch (const std::bad_alloc&) {
    // Listing or opening ran out of memory; a connection's own requests say so themselves.
    fDriver.OutOfMemory();
    reply = Reply::Failure(TWCC_LOWMEMORY);
    // Listing and identity requests reach this point without an origin too.
    if (origin != nullptr) {
      const uint32_t id = origin->Id;  // packed field
      fRefusals.NoteFor(fConnections, id, reply.cc);
    }
  } catch (const std::exception& error) {
    // Other exceptions are noted and passed on, so Answered is not called for them.
    notes.Threw(error);
    throw;
  }
  notes.Answered(reply);
  return reply.rc;
}

Reply Library::Dispatch(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data,
                        RequestNotes& notes) {
  const bool identity = dg == DG_CONTROL && dat == DAT_IDENTITY;
  if (identity && (msg == MSG_GETFIRST || msg == MSG_GETNEXT)) {
    return List(msg, static_cast<TW_IDENTITY*>(data), notes);
  }
  if (identity && msg == MSG_GET) return Identify(origin, static_cast<TW_IDENTITY*>(data), notes);
  // The requests above work without an origin; from here on its id is the key to everything.
  if (origin == nullptr) return Reply::Failure(TWCC_BADDEST);
  const uint32_t id = origin->Id;  // packed field: copied before passing by reference
  notes.Add("app", id);
  if (dg == DG_CONTROL && dat == DAT_ENTRYPOINT) {
    const Reply reply = fEntryPoints.Take(id, msg, data, fConnections.contains(id));
    if (reply.rc != TWRC_SUCCESS) fRefusals.NoteFor(fConnections, id, reply.cc);
    return reply;
  }
  if (identity && msg == MSG_OPENDS) {
    const Reply reply = Open(*origin, static_cast<TW_IDENTITY*>(data), notes);
    // The connection decides, not the reply: a second open fails with TWCC_MAXCONNECTIONS, yet the
    // application stays connected.
    if (fConnections.contains(id)) {
      fRefusals.Forget(id);
    } else {
      fRefusals.Note(id, reply.cc);
    }
    return reply;
  }
  const auto found = fConnections.find(id);
  if (found == fConnections.end()) return RefusalStatus(id, dg, dat, msg, data, notes);
  Connection& connection = *found->second;
  connection.BeginAnnouncedBatch(dg, dat, msg);
  notes.SetState(connection.State());
  // Handled here and not by the connection, because Close destroys it; the reference must not be
  // used afterwards.
  if (identity && msg == MSG_CLOSEDS) return Close(id);
  return connection.Handle(dg, dat, msg, data, notes);
}

// MSG_GETFIRST takes a fresh list and MSG_GETNEXT walks it. With two devices the third request
// answers TWRC_ENDOFLIST, as does a first request without devices, or a MSG_GETNEXT before any
// list was taken.
Reply Library::List(uint16_t msg, TW_IDENTITY* identity, RequestNotes& notes) {
  if (identity == nullptr) return Reply::Failure(TWCC_BADVALUE);
  if (msg == MSG_GETFIRST) {
    fListed = fDriver.Devices(true);
    fNextListed = 0;
  }
  if (fNextListed >= fListed.size()) return Reply::Code(TWRC_ENDOFLIST);
  *identity = fListed[fNextListed++];
  notes.Add("product", ProductNameOf(*identity));
  return Reply::Success();
}

// A manager that takes one source per library asks this before opening: the
// device the asking application has open, else the first device listed.
Reply Library::Identify(const TW_IDENTITY* origin, TW_IDENTITY* identity, RequestNotes& notes) {
  if (identity == nullptr) return Reply::Failure(TWCC_BADVALUE);
  auto open = fConnections.end();
  if (origin != nullptr) {
    const uint32_t id = origin->Id;  // packed field
    open = fConnections.find(id);
  }
  if (open != fConnections.end()) {
    *identity = open->second->Identity();
  } else {
    // A list of its own, so that a walk under way in List keeps its place.
    const std::vector<TW_IDENTITY> devices = fDriver.Devices(false);
    if (devices.empty()) return Reply::Failure(TWCC_NODS);
    *identity = devices.front();
  }
  notes.Add("product", ProductNameOf(*identity));
  return Reply::Success();
}

Reply Library::Open(const TW_IDENTITY& origin, TW_IDENTITY* source, RequestNotes& notes) {
  // In TWAIN's state 3 the manager is open and no source is yet.
  notes.SetState(3);
  const uint32_t id = origin.Id;  // packed field
  // Taken whatever the outcome: the next open comes with its manager's own.
  const EntryPoints entryPoints = fEntryPoints.ForOpen(id);
  if (source == nullptr) return Reply::Failure(TWCC_BADVALUE);
  notes.Add("product", ProductNameOf(*source));
  if (fConnections.contains(id)) return Reply::Failure(TWCC_MAXCONNECTIONS);
  std::unique_ptr<Device> device;
  const Reply opened = fDriver.Open(*source, entryPoints, device);
  // Whether the open worked is judged by the device, not by the reply, which is passed on
  // unchanged in both cases.
  if (!device) return opened;
  fConnections.emplace(id, std::make_unique<Connection>(fDriver.NoticeName(), origin, *source,
                                                        entryPoints, std::move(device)));
  return opened;
}

// Without a connection only the reason of a refused request can be asked, once.
Reply Library::RefusalStatus(uint32_t id, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data,
                             RequestNotes& notes) {
  const Reply reply = fRefusals.Answer(id, dg, dat, msg, data);
  // Only after a successful answer is data known to hold a TW_STATUS that can be read.
  if (reply.rc == TWRC_SUCCESS) {
    notes.Add("out.cc", ConditionCodeName(static_cast<const TW_STATUS*>(data)->ConditionCode));
  }
  return reply;
}

// The id must have a connection, as Dispatch has checked; the result of find is not tested here.
Reply Library::Close(uint32_t id) {
  const auto found = fConnections.find(id);
  // State 4 is an open source that is not enabled. In another state the connection stays and keeps
  // the sequence error as its last condition.
  if (found->second->State() != 4) {
    found->second->SetLastCondition(TWCC_SEQERROR);
    return Reply::Failure(TWCC_SEQERROR);
  }
  // Destroys the connection, which owns the device.
  fConnections.erase(found);
  return Reply::Success();
}

}  // namespace korvel::source
