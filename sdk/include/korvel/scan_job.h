/// @file
/// A scan: pages delivered one by one as the source delivers them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "korvel/export.h"
#include "korvel/options.h"
#include "korvel/page.h"

namespace korvel {

/// Where a scan is.
struct Progress {
  int Page = 1;     ///< the page under way, from 1
  int Percent = 0;  ///< how much of that page has arrived, 0 to 100
};

/// Called with each page as it arrives; the page is the handler's to keep.
using PageHandler = std::function<void(Page&& page)>;
/// Called on the scanning thread as rows arrive.
using ProgressHandler = std::function<void(const Progress& progress)>;

/// One scan with its options. Run it once; Cancel may come from any thread.
/// A program runs one scan at a time (the engine serves one operation at a
/// time); listing the sources while a scan runs finds none.
class KORVEL_API ScanJob {
 public:
  /// Keeps the options; nothing is opened yet.
  explicit ScanJob(ScanOptions options);
  /// Waits for nothing: a job must not be destroyed while Run runs.
  ~ScanJob();
  ScanJob(const ScanJob&) = delete;
  ScanJob& operator=(const ScanJob&) = delete;

  /// Called as rows arrive, on the thread that runs the scan.
  void SetOnProgress(ProgressHandler handler);

  /// Opens the source, checks and sends the options, scans, and hands each
  /// page to onPage on the calling thread as soon as it is complete. Returns
  /// after the last page. Throws DeviceError (source, another scan
  /// running in the program, or a dialog that would start the GUI away
  /// from the main thread, see CanShowSourceDialogs), OptionError (a value
  /// refused without AcceptNearest; nothing scanned), ScanError (a jam, an
  /// empty feeder before the first page, a failing source; the pages
  /// before it were delivered), ScanCancelled (Cancel or the dialog's
  /// Cancel), and whatever onPage throws (the scan is then stopped).
  /// Throws std::logic_error when called a second time.
  void Run(const PageHandler& onPage);

  /// Asks the scan to stop: the page under way is not delivered, and Run
  /// throws ScanCancelled. Safe from any thread and from a handler.
  void Cancel() noexcept;

  /// The values replaced by the nearest offered ones, known once Run has
  /// checked the options (before the first page).
  const std::vector<Adjustment>& Adjustments() const;

 private:
  struct State;
  std::unique_ptr<State> fState;
};

}  // namespace korvel
