/*
 * Runs a library's source listing on a worker thread and waits for it no longer than a bound.
 * Worker and caller share one Listing: the worker fills it under the mutex and signals, then the
 * caller takes the sources or rethrows the error.
 */
#include "bounded_listing.h"

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include "dsm_log.h"
#include "win/module.h"

namespace korvel::dsm {

namespace {

constexpr std::chrono::milliseconds kDefaultBound = std::chrono::seconds(15);

// Shared by the caller and the listing thread, which may outlive the wait.
struct Listing {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::vector<twain::TW_IDENTITY> sources;
  std::exception_ptr error;
};

// The address of a static lies inside this module and so identifies it; the pin keeps it mapped
// until the process ends.
void KeepThisManagerLoaded() {
  static const char kInside = 0;
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          &kInside, &self)) {
    Log("cannot keep the manager loaded for a listing still running");
  }
}

}  // namespace

std::chrono::milliseconds ListingBound() {
  const char* text = std::getenv("KORVEL_DSM_LIST_TIMEOUT_MS");
  if (text == nullptr) return kDefaultBound;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // "250ms" stops at the m, and "0" is not positive, so both give the default.
  if (end == text || *end != '\0' || value <= 0) return kDefaultBound;
  return std::chrono::milliseconds(value);
}

std::optional<std::vector<twain::TW_IDENTITY>> ListWithin(
    const std::shared_ptr<SourceLibrary>& library, const twain::TW_IDENTITY& application,
    std::chrono::milliseconds bound) {
  auto listing = std::make_shared<Listing>();
  // Captured by value, so the worker's copies outlive a caller that gave up.
  std::thread worker([library, application, listing] {
    std::vector<twain::TW_IDENTITY> sources;
    std::exception_ptr error;
    try {
      sources = library->ListSources(application);
    } catch (...) {
      error = std::current_exception();
    }
    // Locked only after the library returns; held during the listing, the mutex would keep the
    // timed wait from returning.
    std::lock_guard lock(listing->mutex);
    listing->sources = std::move(sources);
    listing->error = error;
    listing->finished = true;
    listing->done.notify_all();
  });
  bool finished = false;
  {
    std::unique_lock lock(listing->mutex);
    finished = listing->done.wait_for(lock, bound, [&] { return listing->finished; });
  }
  if (!finished) {
    // Pinned before the caller regains control and could unload the manager.
    KeepThisManagerLoaded();
    worker.detach();
    return std::nullopt;
  }
  // Joined, so no code of this manager still runs on that thread when it is unloaded.
  worker.join();
  if (listing->error) std::rethrow_exception(listing->error);
  return std::move(listing->sources);
}

}  // namespace korvel::dsm
