// Each page is written on a thread of its own while the engine scans the
// next one; a page waits for the one before it, so at most two are held.
#pragma once

#include <future>

#include "korvel/page.h"
#include "page_output.h"

namespace korvel::scan {

class PageQueue {
 public:
  explicit PageQueue(PageOutput& output) : fOutput(output) {}
  PageQueue(const PageQueue&) = delete;
  PageQueue& operator=(const PageQueue&) = delete;
  // Waits for a write still running; its failure is left to the failure
  // that ended the scan.
  ~PageQueue() = default;

  // After the page before it is written; throws that page's failure.
  void Add(korvel::Page&& page);
  // Waits for the last page; throws its failure.
  void Finish();

 private:
  PageOutput& fOutput;
  std::future<void> fWriting;
};

}  // namespace korvel::scan
