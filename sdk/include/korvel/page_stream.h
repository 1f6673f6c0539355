/// @file
/// The pages of a scan as an input range, for a plain loop:
/// `for (korvel::Page& page : korvel::PageStream(options)) ...`.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>

#include "korvel/export.h"
#include "korvel/options.h"
#include "korvel/page.h"
#include "korvel/scan_job.h"

namespace korvel {

/// A scan running on a thread of its own whose pages are taken one at a
/// time: the scan waits with a finished page until the loop takes it, so
/// at most one page waits besides the one being scanned.
class KORVEL_API PageStream {
 public:
  /// Starts the scan at once; onProgress, when given, runs on the scan's
  /// thread. Throws std::system_error when no thread can be started.
  explicit PageStream(ScanOptions options, ProgressHandler onProgress = {});
  /// Cancels a scan still running and waits for its thread.
  ~PageStream();
  PageStream(const PageStream&) = delete;
  PageStream& operator=(const PageStream&) = delete;

  /// The next page, waiting for it; nothing after the last one. Throws
  /// what ScanJob::Run throws, once, after the pages before the failure.
  std::optional<Page> Next();
  /// Asks the scan to stop, as ScanJob::Cancel; safe from any thread.
  void Cancel() noexcept;

  /// The input iterator of a range-for loop over the pages.
  class KORVEL_API Iterator {
   public:
    using iterator_category = std::input_iterator_tag;  ///< single pass
    using value_type = Page;                            ///< a page
    using difference_type = std::ptrdiff_t;             ///< as for any iterator
    using pointer = Page*;                              ///< a pointer to the page
    using reference = Page&;                            ///< the page

    Iterator() = default;  ///< the end
    /// The first page of the stream (waits for it).
    explicit Iterator(PageStream& stream);
    Page& operator*() { return *fPage; }    ///< the current page, the caller's to move from
    Page* operator->() { return &*fPage; }  ///< the current page's members
    /// Waits for the next page.
    Iterator& operator++();
    /// Steps on; the returned iterator holds nothing.
    void operator++(int) { ++*this; }
    /// True at the end of the pages.
    bool operator==(std::default_sentinel_t) const { return !fPage.has_value(); }

   private:
    PageStream* fStream = nullptr;
    std::optional<Page> fPage;
  };

  /// Waits for the first page.
  Iterator begin() { return Iterator(*this); }
  /// The end of the pages.
  std::default_sentinel_t end() const { return std::default_sentinel; }

 private:
  struct State;
  std::unique_ptr<State> fState;
};

}  // namespace korvel
