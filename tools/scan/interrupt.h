// SIGINT and SIGTERM as a request to stop, as the program takes them: the
// first one cancels the scan job linked at the time, or the one linked next,
// from a thread of its own (so the scan ends the ordinary way and every file
// is cleaned up); from then on both have their default action, so a second
// one ends the process at once. One at a time per process.
#pragma once

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#include "korvel/scan_job.h"

namespace korvel::scan {

class InterruptWatch {
 public:
  InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  ~InterruptWatch();

  // The job a signal cancels (nullptr: none); cancelled at once when a
  // signal came before.
  void Link(korvel::ScanJob* job);
  // The signal received, or 0.
  int Received() const { return fReceived.load(); }

 private:
  void Watch();

  int fPipe[2] = {-1, -1};
  std::atomic<int> fReceived{0};
  std::mutex fLock;
  korvel::ScanJob* fJob = nullptr;
  std::thread fWatcher;
  struct sigaction fOldActions[2]{};  // of SIGINT and SIGTERM
};

// Links a job for its life.
class LinkedJob {
 public:
  LinkedJob(InterruptWatch& watch, korvel::ScanJob& job) : fWatch(watch) { fWatch.Link(&job); }
  LinkedJob(const LinkedJob&) = delete;
  LinkedJob& operator=(const LinkedJob&) = delete;
  ~LinkedJob() { fWatch.Link(nullptr); }

 private:
  InterruptWatch& fWatch;
};

}  // namespace korvel::scan
