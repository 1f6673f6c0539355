/*
 * Runs at most one write at a time; get() hands its exception to the next caller.
 */
#include "page_queue.h"

#include <utility>

namespace korvel::scan {

void PageQueue::Add(korvel::Page&& page) {
  Finish();
  fWriting = std::async(std::launch::async, [this, page = std::move(page)] { fOutput.Add(page); });
}

void PageQueue::Finish() {
  if (fWriting.valid()) fWriting.get();
}

}  // namespace korvel::scan
