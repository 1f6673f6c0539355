/*
 * Presents the SANE devices as TWAIN identities and opens the one an application names. The
 * product name links the two: Open looks it up in fListed, the named copy of what DeviceList
 * returned. Opening acquires the session before the device handle and passes both on to an
 * OpenDevice.
 */
#include "sources/sane/driver.h"

#include <sane/sane.h>

#include <algorithm>

#include "sources/kit/library.h"
#include "sources/sane/device_list.h"
#include "sources/sane/open_device.h"
#include "sources/sane/sane_client.h"
#include "sources/sane/sane_log.h"
#include "sources/sane/sane_session.h"
#include "sources/sane/status_map.h"

namespace ksane {

using namespace twain;

// Fills fListed on first use without waiting for a listing; afterwards a fresh Devices call or the
// wait in Open replaces it.
const std::vector<NamedDevice>& Driver::Listed() {
  if (!fEverListed) {
    fListed = NameDevices(DeviceList::Instance().Known());
    fEverListed = true;
  }
  return fListed;
}

std::vector<TW_IDENTITY> Driver::Devices(bool fresh) {
  if (fresh) {
    fListed = NameDevices(DeviceList::Instance().Refresh());
    fEverListed = true;
    return korvel::source::IdentitiesOf(fListed, &DescribeDevice);
  }
  // Asked before opening, and every application waits for it: the devices
  // known now, else "SANE scanners", at once.
  std::vector<NamedDevice> known = NameDevices(DeviceList::Instance().Known());
  if (known.empty()) known.push_back(AnyDevice());
  return korvel::source::IdentitiesOf(known, &DescribeDevice);
}

korvel::source::Reply Driver::Open(TW_IDENTITY& source,
                                   const korvel::source::EntryPoints& entryPoints,
                                   std::unique_ptr<korvel::source::Device>& device) {
  const std::string name = korvel::source::ProductNameOf(source);
  Listed();
  const auto find = [&] {
    return std::find_if(fListed.begin(), fListed.end(),
                        [&](const NamedDevice& d) { return d.productName == name; });
  };
  auto named = find();
  if (named == fListed.end()) {
    // Not known yet: the listing under way may find it.
    fListed = NameDevices(DeviceList::Instance().Settled());
    // The assignment invalidated the old iterator, so the search runs again.
    named = find();
  }
  // The placeholder name stands for the first device listed. With an empty list begin() equals
  // end(), and the next line answers TWCC_NODS.
  if (named == fListed.end() && name == kAnyDeviceName) named = fListed.begin();
  if (named == fListed.end()) return Reply::Failure(TWCC_NODS);
  auto session = SaneSession::Acquire();
  if (!session) return Reply::Failure(TWCC_BUMMER);
  SANE_Handle handle = nullptr;
  const SANE_Status status = korvel::saneworker::Open(named->device.name, &handle);
  if (status != SANE_STATUS_GOOD || handle == nullptr) {
    Log("cannot open " + named->device.name + ": " + ReasonOf(status));
    // A good status with a null handle carries no SANE error to map, so it gets its own condition
    // code.
    return Reply::Failure(status == SANE_STATUS_GOOD ? TWCC_CHECKDEVICEONLINE
                                                     : ConditionOf(status, StatusContext::open));
  }
  DescribeDevice(*named, source);
  // The handle takes over the session, which keeps it held until after the device is closed.
  device = std::make_unique<OpenDevice>(entryPoints, *named,
                                        std::make_unique<DeviceHandle>(std::move(session), handle));
  return Reply::Success();
}

void Driver::OutOfMemory() { Log("out of memory"); }

}  // namespace ksane
