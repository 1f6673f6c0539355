#include "sources/sane/driver.h"

#include <sane/sane.h>

#include <algorithm>
#include <new>

#include "sources/sane/device_list.h"
#include "sources/sane/sane_client.h"
#include "sources/sane/sane_log.h"
#include "sources/sane/sane_session.h"
#include "sources/sane/status_map.h"

namespace ksane {

using namespace twain;

// Never destroyed: static destructors run while the loader holds its lock, and
// closing a device that is still open ends libsane, which unloads its backends
// and would wait on that lock for ever. The system takes the devices back at exit.
Driver& Driver::Instance() {
  static Driver* const driver = new Driver;
  return *driver;
}

TW_UINT16 Driver::Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                        void* data) {
  try {
    return Dispatch(origin, dg, dat, msg, data).rc;
  } catch (const std::bad_alloc&) {
    // Listing or opening ran out of memory; a connection's own requests say so themselves.
    Log("out of memory");
    if (origin != nullptr) {
      const uint32_t id = origin->Id;  // packed field
      fRefusals.Note(id, TWCC_LOWMEMORY);
    }
    return TWRC_FAILURE;
  }
}

Reply Driver::Dispatch(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                       void* data) {
  const bool identity = dg == DG_CONTROL && dat == DAT_IDENTITY;
  if (identity && (msg == MSG_GETFIRST || msg == MSG_GETNEXT)) {
    return List(msg, static_cast<TW_IDENTITY*>(data));
  }
  if (identity && msg == MSG_GET) return Identify(origin, static_cast<TW_IDENTITY*>(data));
  if (origin == nullptr) return Reply::Failure(TWCC_BADDEST);
  const uint32_t id = origin->Id;  // packed field: copied before passing by reference
  if (dg == DG_CONTROL && dat == DAT_ENTRYPOINT) {
    const Reply reply = fEntryPoints.Take(id, msg, data, fConnections.contains(id));
    if (reply.rc != TWRC_SUCCESS) fRefusals.NoteFor(fConnections, id, reply.cc);
    return reply;
  }
  if (identity && msg == MSG_OPENDS) {
    const Reply reply = Open(*origin, static_cast<TW_IDENTITY*>(data));
    if (fConnections.contains(id)) {
      fRefusals.Forget(id);
    } else {
      fRefusals.Note(id, reply.cc);
    }
    return reply;
  }
  const auto found = fConnections.find(id);
  // Without a connection only the reason of a refused request can be asked, once.
  if (found == fConnections.end()) return fRefusals.Answer(id, dg, dat, msg, data);
  if (identity && msg == MSG_CLOSEDS) return Close(id);
  Connection& connection = *found->second;
  connection.BeginAnnouncedBatch(dg, dat, msg);
  return connection.Handle(dg, dat, msg, data);
}

Reply Driver::List(uint16_t msg, TW_IDENTITY* identity) {
  if (identity == nullptr) return Reply::Failure(TWCC_BADVALUE);
  if (msg == MSG_GETFIRST) {
    fListed = NameDevices(DeviceList::Instance().Refresh());
    fNextListed = 0;
    fEverListed = true;
  }
  if (fNextListed >= fListed.size()) return Reply::Code(TWRC_ENDOFLIST);
  DescribeDevice(fListed[fNextListed++], *identity);
  return Reply::Success();
}

// A manager that takes one source per library asks this before opening: the
// device the asking application has open, else the first device listed.
Reply Driver::Identify(const TW_IDENTITY* origin, TW_IDENTITY* identity) {
  if (identity == nullptr) return Reply::Failure(TWCC_BADVALUE);
  if (origin != nullptr) {
    const uint32_t id = origin->Id;  // packed field
    const auto found = fConnections.find(id);
    if (found != fConnections.end()) {
      found->second->Describe(*identity);
      return Reply::Success();
    }
  }
  if (!fEverListed) {
    fListed = NameDevices(DeviceList::Instance().Devices());
    fEverListed = true;
  }
  if (fListed.empty()) return Reply::Failure(TWCC_NODS);
  DescribeDevice(fListed.front(), *identity);
  return Reply::Success();
}

Reply Driver::Open(const TW_IDENTITY& origin, TW_IDENTITY* source) {
  const uint32_t id = origin.Id;  // packed field
  // Taken whatever the outcome: the next open comes with its manager's own.
  const korvel::source::EntryPoints entryPoints = fEntryPoints.ForOpen(id);
  if (source == nullptr) return Reply::Failure(TWCC_BADVALUE);
  if (fConnections.contains(id)) return Reply::Failure(TWCC_MAXCONNECTIONS);
  if (!fEverListed) {
    fListed = NameDevices(DeviceList::Instance().Devices());
    fEverListed = true;
  }
  const std::string name = ProductNameOf(*source);
  const auto device = std::find_if(fListed.begin(), fListed.end(),
                                   [&](const NamedDevice& d) { return d.productName == name; });
  if (device == fListed.end()) return Reply::Failure(TWCC_NODS);
  auto session = SaneSession::Acquire();
  if (!session) return Reply::Failure(TWCC_BUMMER);
  SANE_Handle handle = nullptr;
  const SANE_Status status = korvel::saneworker::Open(device->device.name, &handle);
  if (status != SANE_STATUS_GOOD || handle == nullptr) {
    Log("cannot open " + device->device.name + ": " + ReasonOf(status));
    return Reply::Failure(status == SANE_STATUS_GOOD ? TWCC_CHECKDEVICEONLINE
                                                     : ConditionOf(status, StatusContext::open));
  }
  DescribeDevice(*device, *source);
  auto opened = std::make_unique<DeviceHandle>(std::move(session), handle);
  fConnections.emplace(
      id, std::make_unique<Connection>(origin, *source, *device, std::move(opened), entryPoints));
  return Reply::Success();
}

Reply Driver::Close(uint32_t id) {
  const auto found = fConnections.find(id);
  if (found->second->State() != 4) {
    found->second->SetLastCondition(TWCC_SEQERROR);
    return Reply::Failure(TWCC_SEQERROR);
  }
  fConnections.erase(found);
  return Reply::Success();
}

}  // namespace ksane
