// The I/O component of an image view: the acquisition entry points and the
// hand-off of the acquired image to the view.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "acquire/acquire_params.h"
#include "acquire/attached_view.h"
#include "image/bitmap.h"
#include "image/io_params.h"
#include "image/progress.h"
#include "rtl/component.h"
#include "twain/connection/grec.h"
#include "twain/parameters/twain_owner.h"

class TKVTwainParams;
class TKorvelIO;

// Sender, the image, its resolution; Handled tells whether the handler took
// the image over (looked at by the modeless path only).
using TKVAcquireBitmapEvent = std::function<void(TKorvelIO* Sender, TKVBitmap* ABitmap,
                                                 int32_t DpiX, int32_t DpiY, bool& Handled)>;
using TKVNotifyEvent = std::function<void(TKorvelIO* Sender)>;

// What the component's progress is about.
enum TKVProgressTask : uint8_t { kvtUnknown, kvtAcquisition };

class TKorvelIO : public TComponent, public TKVTwainParamsOwner {
 public:
  explicit TKorvelIO(TComponent* Owner);
  ~TKorvelIO() override;

  // The view's image and its parameters become the target; the component's
  // own image is dropped.
  void AttachView(TKVAttachedView& view);

  bool Acquire(bool bResetParams = false);
  bool SelectAcquireSource(TKVAcquireApis Apis = {}, int32_t DeviceGlyphHue = -999);
  bool SetAcquireSource(TKVAcquireApi Api, const TKVVariant& Location);
  TKVAcquireSource SelectedAcquireSource();

  // The modeless acquisition with the source's own dialog; false when one is
  // already open or no view is attached.
  bool TwainAcquireOpen();
  void TwainAcquireClose();

  // Resamples the shorter side's axis to the resolution of the other one.
  void AdjustDPI();
  // Shows the new image in the view.
  void Update();

  bool Aborting() const { return fAborting; }
  void SetAborting(bool v);
  bool AutoAdjustDPI() const { return fAutoAdjustDPI; }
  void SetAutoAdjustDPI(bool v) { fAutoAdjustDPI = v; }
  bool FilteredAdjustDPI() const { return fFilteredAdjustDPI; }
  void SetFilteredAdjustDPI(bool v) { fFilteredAdjustDPI = v; }
  // Acquisitions into a view run on a worker thread and return at once.
  bool AsyncMode() const { return fAsyncMode; }
  void SetAsyncMode(bool v) { fAsyncMode = v; }
  // Waits until every worker thread of this component has ended.
  void WaitForAsyncThreads();

  TIOParams& Params() { return *fParams; }
  TKVBitmap* IEBitmap() const { return fKVBitmap; }
  TKVAcquireParams& AcquireParams() { return *fAcquireParams; }
  TKVTwainParams& TwainParams() { return *fTwainParams; }
  TKVProgressTask ProgressTask() const { return fProgressTask; }

  void SetOnProgress(TKVProgressEvent v) { fOnProgress = std::move(v); }
  void SetOnAcquireBitmap(TKVAcquireBitmapEvent v) { fOnAcquireBitmap = std::move(v); }
  void SetOnAcquireClose(TKVNotifyEvent v) { fOnAcquireClose = std::move(v); }
  void SetOnFinishWork(TKVNotifyEvent v) { fOnFinishWork = std::move(v); }

  // TKVTwainParamsOwner
  bool IsMultiImageIO() const override { return false; }
  void SelectTwainApi() override { fAcquireParams->SelectTwainApi(); }

 private:
  friend class TKVIOThread;

  void StartNotice();
  void EndNotice();
  bool InOwnThread();
  // Directly, or posted to the view when running on a worker thread.
  void ToView(std::function<void()> call);
  // The steps between the start and the end notice.
  bool AcquireIntoTarget(bool bResetParams);
  void OnModelessImage(TKVBitmap* Bitmap, TIOParams*& IOParams, int32_t ImDpiX, int32_t ImDpiY);
  void OnModelessClose();

  std::unique_ptr<TIOParams> fOwnParams;
  std::unique_ptr<TKVBitmap> fOwnBitmap;
  TIOParams* fParams;
  TKVBitmap* fKVBitmap;
  bool fKVBitmapCreated = true;
  TKVAttachedView* fKorvelView = nullptr;
  std::unique_ptr<TKVTwainParams> fTwainParams;
  std::unique_ptr<TKVAcquireParams> fAcquireParams;
  bool fAutoAdjustDPI = false;
  bool fFilteredAdjustDPI = false;
  bool fAsyncMode = false;
  std::vector<std::thread::id> fAsyncThreads;
  std::mutex fAsyncThreadsCS;
  std::condition_variable fAsyncThreadsFinishEvent;
  PGrec fgrec = nullptr;
  bool fAborting = false;
  TKVProgressTask fProgressTask = kvtUnknown;
  TKVProgressEvent fOnProgress;
  TKVAcquireBitmapEvent fOnAcquireBitmap;
  TKVNotifyEvent fOnAcquireClose;
  TKVNotifyEvent fOnFinishWork;
};
