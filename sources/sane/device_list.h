// The SANE devices of the machine, listed by sane_get_devices in the worker
// and kept until a fresh listing is asked for, and on disk for the next
// process (device_cache.h). A listing never holds its caller beyond a short
// bound: the devices known stay, and the listing finishes on its own for
// the next ask.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ksane {

struct SaneDevice {
  std::string name;  // what sane_open takes
  std::string vendor;
  std::string model;
  std::string type;
};

// How long a listing may hold its caller; KORVEL_SANE_LISTING_MS sets another
// bound (for tests of a slow backend).
std::chrono::milliseconds ListingBound();
// How long opening a device not yet listed waits for the listing.
inline constexpr std::chrono::seconds kSettleBound{10};
// How long a finished listing answers a fresh ask; KORVEL_SANE_FRESH_MS sets
// another age (0: every ask lists).
std::chrono::milliseconds FreshListingAge();

class DeviceList {
 public:
  static DeviceList& Instance();

  // A fresh listing, waiting at most the bound; a list younger than
  // FreshListingAge counts as fresh.
  const std::vector<SaneDevice>& Refresh();
  // The devices known now, without waiting: the last listing, else the list
  // on disk. Starts a listing when this process has none.
  const std::vector<SaneDevice>& Known();
  // The list once the running listing ends, waiting at most kSettleBound.
  const std::vector<SaneDevice>& Settled();

 private:
  struct Listing {
    std::mutex mutex;
    std::condition_variable done;
    bool running = false;
    std::optional<std::vector<SaneDevice>> result;
  };

  DeviceList() = default;
  void Start();
  void LoadOnce();
  // Takes the finished listing; the listing's lock is held.
  void Take();
  void TakeResult(std::chrono::milliseconds bound);
  bool IsFresh();

  std::shared_ptr<Listing> fListing = std::make_shared<Listing>();
  std::thread fWorker;
  std::vector<SaneDevice> fDevices;
  bool fListed = false;
  bool fLoaded = false;
  std::chrono::steady_clock::time_point fListedAt;
};

}  // namespace ksane
