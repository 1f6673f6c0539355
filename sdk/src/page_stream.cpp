// The scan on a thread of its own, handing its pages over one at a time.
#include "korvel/page_stream.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace korvel {

// Shared by the scan's thread and the reader. The mutex guards waiting, error, finished and
// stopping, and one condition variable serves both directions: slot emptied and page arrived.
struct PageStream::State {
  explicit State(ScanOptions options) : job(std::move(options)) {}

  // On the scan's thread: waits until the previous page was taken.
  void Offer(Page&& page) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return !waiting || stopping; });
    // The page is dropped, as nobody may come to take it.
    if (stopping) return;
    waiting.emplace(std::move(page));
    changed.notify_all();
  }

  void Scan() {
    try {
      job.Run([this](Page&& page) { Offer(std::move(page)); });
    } catch (...) {
      const std::lock_guard lock(mutex);
      error = std::current_exception();
    }
    // The lock in the handler has been released by now; the mutex cannot be locked twice by one
    // thread.
    const std::lock_guard lock(mutex);
    finished = true;
    changed.notify_all();
  }

  ScanJob job;
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Page> waiting;
  std::exception_ptr error;
  bool finished = false;
  bool stopping = false;
  std::thread thread;
};

PageStream::PageStream(ScanOptions options, ProgressHandler onProgress)
    : fState(std::make_unique<State>(std::move(options))) {
  // The handler is set before the thread starts, so the scan never runs without it.
  fState->job.SetOnProgress(std::move(onProgress));
  fState->thread = std::thread([state = fState.get()] { state->Scan(); });
}

PageStream::~PageStream() {
  // Without the cancel, the join could wait forever on a scan that is itself waiting in Offer for
  // its page to be taken.
  Cancel();
  fState->thread.join();
}

void PageStream::Cancel() noexcept {
  fState->job.Cancel();
  const std::lock_guard lock(fState->mutex);
  fState->stopping = true;
  fState->changed.notify_all();
}

std::optional<Page> PageStream::Next() {
  State& s = *fState;
  std::unique_lock lock(s.mutex);
  s.changed.wait(lock, [&s] { return s.waiting || s.finished; });
  // A waiting page goes out before an error is reported, so pages scanned before the failure are
  // not lost.
  if (s.waiting) {
    std::optional<Page> page = std::move(s.waiting);
    // A moved-from optional still counts as filled; only the reset lets Offer go on.
    s.waiting.reset();
    s.changed.notify_all();
    return page;
  }
  // The error is thrown once; a further call returns nullopt.
  if (s.error) std::rethrow_exception(std::exchange(s.error, nullptr));
  return std::nullopt;
}

// Construction already waits for the first page.
PageStream::Iterator::Iterator(PageStream& stream) : fStream(&stream), fPage(stream.Next()) {}

PageStream::Iterator& PageStream::Iterator::operator++() {
  fPage = fStream->Next();
  return *this;
}

}  // namespace korvel
