// A scan: the multi-image road of the engine, whatever the paper, so that
// every page reaches the caller the same way and a cancel takes effect
// between pages.
#include "korvel/scan_job.h"

#include <atomic>
#include <exception>
#include <stdexcept>

#include "apply_options.h"
#include "dialog_cancel.h"
#include "engine_source.h"
#include "gui_session.h"
#include "korvel/errors.h"
#include "page_of_bitmap.h"
#include "twain/connection/condition_text.h"
#include "twain/connection/operation_guard.h"

namespace korvel {

struct ScanJob::State {
  ScanOptions options;
  ProgressHandler onProgress;
  std::vector<Adjustment> adjustments;
  std::atomic<bool> cancelled = false;
  sdk::DialogCancel dialogCancel;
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

  // The page takes the image over: the engine frees what it leaves.
  void Deliver(TKVBitmap& bitmap, int32_t dpiX, int32_t dpiY) {
    if (StopWanted()) return;
    try {
      // The engine's last report of a page may be short of its end.
      if (fOnProgress) fOnProgress(Progress{fPages + 1, 100});
      fOnPage(sdk::PageOfBitmap(std::move(bitmap), dpiX, dpiY, fPages + 1));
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

// The paper or the device failed; an empty feeder after a page is the end
// of the batch.
bool EndsTheBatch(uint16_t condition) {
  switch (condition) {
    case twain::TWCC_PAPERJAM:
    case twain::TWCC_PAPERDOUBLEFEED:
    case twain::TWCC_CHECKDEVICEONLINE:
    case twain::TWCC_INTERLOCK:
    case twain::TWCC_DAMAGEDCORNER:
    case twain::TWCC_FOCUSERROR:
    case twain::TWCC_DOCTOOLIGHT:
    case twain::TWCC_DOCTOODARK:
      return true;
    default:
      return false;
  }
}

}  // namespace

ScanJob::ScanJob(ScanOptions options) : fState(std::make_unique<State>()) {
  fState->options = std::move(options);
}

ScanJob::~ScanJob() = default;

void ScanJob::SetOnProgress(ProgressHandler handler) { fState->onProgress = std::move(handler); }

void ScanJob::Cancel() noexcept {
  fState->cancelled = true;
  fState->dialogCancel.Cancel();
}

const std::vector<Adjustment>& ScanJob::Adjustments() const { return fState->adjustments; }

void ScanJob::Run(const PageHandler& onPage) {
  if (fState->ran) throw std::logic_error("a scan job runs once");
  fState->ran = true;
  // The engine takes one operation at a time and would refuse it silently.
  if (korvel::engine::InsideTwain()) {
    throw DeviceError("another scan is running in this program; one scan runs at a time");
  }
  const ScanOptions& options = fState->options;
  const sdk::GuiSession gui(options.ShowDialog);
  sdk::EngineSource source(options.Source, options.SourceSettings);
  sdk::ApplyOptions(options, source, fState->adjustments);
  if (fState->cancelled) throw ScanCancelled();
  TKVTwainParams& twain = source.Twain();
  twain.LastConditionCode = 0;
  twain.LastSourceText.clear();
  EngineRun run(source, options.PageCount, fState->cancelled, fState->onProgress, onPage);
  const bool ok = [&] {
    const sdk::DialogCancel::Wait wait(fState->dialogCancel, options.ShowDialog, fState->cancelled);
    return run.Run();
  }();
  if (run.HandlerError()) std::rethrow_exception(run.HandlerError());
  if (fState->cancelled) throw ScanCancelled();
  const uint16_t condition = twain.LastConditionCode;
  if (run.Pages() > 0 && !EndsTheBatch(condition)) return;
  if (run.Pages() == 0 && !ok && options.ShowDialog && condition == 0) throw ScanCancelled();
  if (condition == 0) throw ScanError("the source delivered no page");
  const std::string text =
      twain.LastSourceText.empty() ? KVTW_ConditionText(condition) : twain.LastSourceText;
  throw ScanError(run.Pages() == 0
                      ? "no page scanned: " + text
                      : "scan stopped after page " + std::to_string(run.Pages()) + ": " + text,
                  condition, twain.LastSourceText);
}

}  // namespace korvel
