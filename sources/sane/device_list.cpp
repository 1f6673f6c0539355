/*
 * Runs sane_get_devices on a worker thread and passes the result to callers through the shared
 * Listing, whose mutex guards running and result. Start launches the worker, the worker stores its
 * result, and Take moves it into fDevices when a caller next asks or is still waiting; the worker
 * itself never touches fDevices. The references returned point at fDevices, so a later call may
 * change what they show.
 */
#include "sources/sane/device_list.h"

#include <sane/sane.h>

#include <cstdlib>

#include "sources/sane/checked_text.h"
#include "sources/sane/device_cache.h"
#include "sources/sane/sane_client.h"
#include "sources/sane/sane_log.h"
#include "sources/sane/sane_session.h"
#include "sources/sane/status_map.h"

namespace ksane {
namespace {

constexpr size_t kMaxDevices = 1000;

std::vector<SaneDevice> CopyDevices(const SANE_Device** list) {
  std::vector<SaneDevice> devices;
  // A null pointer ends the array. Skipped entries count towards the cap too.
  for (size_t i = 0; list != nullptr && list[i] != nullptr; ++i) {
    if (i == kMaxDevices) {
      Log("the backends announce too many devices, list cut");
      break;
    }
    const SANE_Device& d = *list[i];
    const auto name = CheckedText(d.name);
    if (!name || name->empty()) {
      Log("a device without a readable name, skipped");
      continue;
    }
    devices.push_back(SaneDevice{*name, CheckedText(d.vendor).value_or(""),
                                 CheckedText(d.model).value_or(""),
                                 CheckedText(d.type).value_or("")});
  }
  return devices;
}

// A positive number of milliseconds from the environment, else kDefault.
std::chrono::milliseconds MillisecondsSetting(const char* name,
                                              std::chrono::milliseconds kDefault) {
  const char* text = std::getenv(name);
  if (text == nullptr) return kDefault;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Zero passes: with it FreshListingAge finds no list fresh, while ListingBound falls back to its
  // default. Trailing text, as in 250ms, gives kDefault.
  return end != text && *end == '\0' && value >= 0 ? std::chrono::milliseconds(value) : kDefault;
}

}  // namespace

std::chrono::milliseconds ListingBound() {
  constexpr std::chrono::milliseconds kDefault(250);
  const auto bound = MillisecondsSetting("KORVEL_SANE_LISTING_MS", kDefault);
  return bound.count() > 0 ? bound : kDefault;
}

std::chrono::milliseconds FreshListingAge() {
  return MillisecondsSetting("KORVEL_SANE_FRESH_MS", std::chrono::seconds(10));
}

// Never destroyed, like the driver: a listing may still run in a backend at exit.
DeviceList& DeviceList::Instance() {
  static DeviceList* const list = new DeviceList;
  return *list;
}

// Needs the listing's mutex held and no listing running.
void DeviceList::Start() {
  // Assigning to a joinable std::thread would terminate the process. The old worker cleared
  // running under the mutex the caller now holds, so it is past its need for that lock and the
  // join cannot deadlock.
  if (fWorker.joinable()) fWorker.join();
  fListing->running = true;
  fListing->result.reset();
  // Where the list is kept, taken now: the listing may end after the caller changed it.
  fWorker = std::thread([listing = fListing, cache = DeviceCacheFile()] {
    std::vector<SaneDevice> devices;
    if (const auto session = SaneSession::Acquire()) {
      korvel::saneworker::DeviceListing found;
      const SANE_Status status = korvel::saneworker::GetDevices(found);
      if (status == SANE_STATUS_GOOD) {
        devices = CopyDevices(found.List());
        // Saved only after a good status, so a failed listing leaves the file as it was.
        SaveKnownDevices(cache, devices);
      } else {
        Log("sane_get_devices failed: " + ReasonOf(status));
      }
    }
    std::lock_guard lock(listing->mutex);
    listing->result = std::move(devices);
    listing->running = false;
    listing->done.notify_all();
  });
}

// The devices known before this process listed any: those kept on disk.
void DeviceList::LoadOnce() {
  if (fLoaded) return;
  fLoaded = true;
  // A list this process has taken is newer than the file and must not be overwritten by it.
  if (!fListed) fDevices = LoadKnownDevices(DeviceCacheFile());
}

void DeviceList::Take() {
  fDevices = std::move(*fListing->result);
  fListing->result.reset();
  fListed = true;
  fListedAt = std::chrono::steady_clock::now();
  Log("listed " + std::to_string(fDevices.size()) + " SANE device(s)");
}

// Starts a listing only when none runs and no result waits; otherwise it waits for the running one
// or takes the finished one at once. On a timeout the worker goes on, and its result stays in the
// Listing for a later call.
void DeviceList::TakeResult(std::chrono::milliseconds bound) {
  LoadOnce();
  std::unique_lock lock(fListing->mutex);
  if (!fListing->running && !fListing->result) Start();
  if (!fListing->done.wait_for(lock, bound, [&] { return !fListing->running; })) {
    Log("listing the SANE devices takes longer than " + std::to_string(bound.count()) +
        " ms; the devices known before are kept");
    return;
  }
  Take();
}

const std::vector<SaneDevice>& DeviceList::Refresh() {
  if (!IsFresh()) TakeResult(ListingBound());
  return fDevices;
}

// A list just taken serves again: one scan lists several times within
// seconds, and a machine's backends can take seconds for each listing.
bool DeviceList::IsFresh() {
  std::lock_guard lock(fListing->mutex);
  // A result not yet taken makes the list count as stale, so Refresh goes on to take it.
  if (!fListed || fListing->running || fListing->result) return false;
  return std::chrono::steady_clock::now() - fListedAt < FreshListingAge();
}

const std::vector<SaneDevice>& DeviceList::Known() {
  LoadOnce();
  std::lock_guard lock(fListing->mutex);
  if (fListing->result) {
    Take();
  } else if (!fListed && !fListing->running) {
    Start();
  }
  return fDevices;
}

const std::vector<SaneDevice>& DeviceList::Settled() {
  TakeResult(kSettleBound);
  return fDevices;
}

}  // namespace ksane
