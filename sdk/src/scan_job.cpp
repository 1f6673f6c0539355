// A scan: the multi-image road of the engine, whatever the paper, so that
// every page reaches the caller the same way and a cancel takes effect
// between pages.
#include "korvel/scan_job.h"

#include <atomic>
#include <exception>
#include <stdexcept>

#include "apply_options.h"
#include "engine_source.h"
#include "korvel/errors.h"
#include "page_of_bitmap.h"

namespace korvel {

struct ScanJob::State {
  ScanOptions options;
  ProgressHandler onProgress;
  std::vector<Adjustment> adjustments;
  std::atomic<bool> cancelled = false;
  bool ran = false;
};

namespace {

// The engine's run with its outcome: pages delivered, and the first
// exception of the caller's handler.
class EngineRun {
 public:
  EngineRun(sdk::EngineSource& source, int pageCount, const std::atomic<bool>& cancelled,
            const ProgressHandler& onProgress, const PageHandler& onPage)
      : fSource(source),
        fPageCount(pageCount),
        fCancelled(cancelled),
        fOnProgress(onProgress),
        fOnPage(onPage) {}

  bool Run() {
    const TKVMultiCallBack onImage = [this](TKVBitmap* bitmap, TIOParams*&, int32_t dpiX,
                                            int32_t dpiY) { Deliver(*bitmap, dpiX, dpiY); };
    const TKVProgressEvent onProgress = [this](void*, int32_t percent) { Report(percent); };
    return fSource.Front().Acquire(onImage, onProgress, true);
  }

  int Pages() const { return fPages; }
  std::exception_ptr HandlerError() const { return fHandlerError; }

 private:
  // The engine polls its own flag; it is set here, on the scanning thread.
  bool StopWanted() {
    const bool stop = fCancelled || fHandlerError || (fPageCount > 0 && fPages >= fPageCount);
    if (stop) fSource.Front().SetAborting(true);
    return stop;
  }

  void Deliver(const TKVBitmap& bitmap, int32_t dpiX, int32_t dpiY) {
    if (StopWanted()) return;
    try {
      fOnPage(sdk::PageOfBitmap(bitmap, dpiX, dpiY, fPages + 1));
      ++fPages;
    } catch (...) {
      fHandlerError = std::current_exception();
    }
    StopWanted();
  }

  void Report(int32_t percent) {
    if (StopWanted() || !fOnProgress) return;
    try {
      fOnProgress(Progress{fPages + 1, percent});
    } catch (...) {
      fHandlerError = std::current_exception();
      StopWanted();
    }
  }

  sdk::EngineSource& fSource;
  int fPageCount;
  const std::atomic<bool>& fCancelled;
  const ProgressHandler& fOnProgress;
  const PageHandler& fOnPage;
  int fPages = 0;
  std::exception_ptr fHandlerError;
};

}  // namespace

ScanJob::ScanJob(ScanOptions options) : fState(std::make_unique<State>()) {
  fState->options = std::move(options);
}

ScanJob::~ScanJob() = default;

void ScanJob::SetOnProgress(ProgressHandler handler) { fState->onProgress = std::move(handler); }

void ScanJob::Cancel() noexcept { fState->cancelled = true; }

const std::vector<Adjustment>& ScanJob::Adjustments() const { return fState->adjustments; }

void ScanJob::Run(const PageHandler& onPage) {
  if (fState->ran) throw std::logic_error("a scan job runs once");
  fState->ran = true;
  const ScanOptions& options = fState->options;
  const std::string name = options.Source.empty() ? std::string() : MatchSource(options.Source);
  sdk::EngineSource source(name, options.SourceSettings);
  sdk::ApplyOptions(options, source, fState->adjustments);
  if (fState->cancelled) throw ScanCancelled();
  TKVTwainParams& twain = source.Twain();
  twain.LastError = 0;
  twain.LastErrorStr.clear();
  EngineRun run(source, options.PageCount, fState->cancelled, fState->onProgress, onPage);
  const bool ok = run.Run();
  if (run.HandlerError()) std::rethrow_exception(run.HandlerError());
  if (fState->cancelled) throw ScanCancelled();
  if (run.Pages() > 0) return;
  if (!ok && options.ShowDialog) throw ScanCancelled();
  if (twain.LastError != 0) {
    throw ScanError("the scan failed: " + twain.LastErrorStr);
  }
  throw ScanError("the source delivered no page");
}

}  // namespace korvel
