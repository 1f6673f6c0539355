// The SANE devices of the machine, listed by sane_get_devices and kept for
// the process until a fresh listing is asked for. A backend that takes
// longer than the bound does not hold the caller: the last list stays and
// the listing finishes on its own for the next ask.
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

// How long a listing may take; KORVEL_SANE_LISTING_MS sets another bound
// (for tests of a slow backend).
std::chrono::milliseconds ListingBound();
// How long a finished listing answers a fresh ask; KORVEL_SANE_FRESH_MS sets
// another age (0: every ask lists).
std::chrono::milliseconds FreshListingAge();

class DeviceList {
 public:
  static DeviceList& Instance();

  // A fresh listing, waiting at most the bound; a list younger than
  // FreshListingAge counts as fresh.
  const std::vector<SaneDevice>& Refresh();
  // The kept list; the first ask lists.
  const std::vector<SaneDevice>& Devices();

 private:
  struct Listing {
    std::mutex mutex;
    std::condition_variable done;
    bool running = false;
    std::optional<std::vector<SaneDevice>> result;
  };

  DeviceList() = default;
  void Start();
  void TakeResult();
  bool IsFresh();

  std::shared_ptr<Listing> fListing = std::make_shared<Listing>();
  std::thread fWorker;
  std::vector<SaneDevice> fDevices;
  bool fListed = false;
  std::chrono::steady_clock::time_point fListedAt;
};

}  // namespace ksane
