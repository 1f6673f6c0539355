/*
 * Runs an acquisition from start notice to final refresh, on the caller's thread or on a worker,
 * into its own bitmap or that of an attached view. In asynchronous mode Acquire starts a worker
 * that calls Acquire again; the list of worker thread ids, guarded by a lock, tells the two calls
 * apart. Calls to the view made on a worker are queued to the view's thread, while the progress
 * and bitmap handlers run directly on the acquiring thread.
 */
#include "acquire/korvel_io.h"

#include <algorithm>

#include "acquire/io_thread.h"
#include "twain/parameters/twain_params.h"

TKorvelIO::TKorvelIO(TComponent* Owner)
    : TComponent(Owner),
      fOwnParams(std::make_unique<TIOParams>()),
      fOwnBitmap(std::make_unique<TKVBitmap>()),
      fParams(fOwnParams.get()),
      fKVBitmap(fOwnBitmap.get()),
      fTwainParams(std::make_unique<TKVTwainParams>(this)),
      fAcquireParams(std::make_unique<TKVAcquireParams>(this, *fTwainParams)) {
  // The view is looked up when the dialog is needed, so one attached later is found.
  fAcquireParams->SetOnShowDeviceList([this](const TKVDeviceList& list, std::string& chosen) {
    return fKorvelView != nullptr && fKorvelView->ShowDeviceListDialog(list, chosen);
  });
}

// Workers hold a reference to this object, so its members must stay until the last one has ended.
TKorvelIO::~TKorvelIO() { WaitForAsyncThreads(); }

void TKorvelIO::AttachView(TKVAttachedView& view) {
  // The pointers move to the view's objects before the own ones are freed. Clearing the flag at
  // the end lets Acquire use a worker.
  fKorvelView = &view;
  fParams = &view.IOParams();
  fKVBitmap = &view.Bitmap();
  fOwnParams.reset();
  fOwnBitmap.reset();
  fKVBitmapCreated = false;
}

bool TKorvelIO::SelectAcquireSource(TKVAcquireApis Apis, int32_t DeviceGlyphHue) {
  return fAcquireParams->SelectSource(Apis, DeviceGlyphHue);
}

bool TKorvelIO::SetAcquireSource(TKVAcquireApi Api, const TKVVariant& Location) {
  return fAcquireParams->SetSource(Api, Location);
}

TKVAcquireSource TKorvelIO::SelectedAcquireSource() { return fAcquireParams->SelectedSource(); }

void TKorvelIO::SetAborting(bool v) {
  fAborting = v;
  // The acquisition engine polls the flag of the parameters object, so setting only the one here
  // would not stop it.
  fAcquireParams->SetAborting(v);
}

bool TKorvelIO::InOwnThread() {
  std::lock_guard lock(fAsyncThreadsCS);
  return std::find(fAsyncThreads.begin(), fAsyncThreads.end(), std::this_thread::get_id()) !=
         fAsyncThreads.end();
}

void TKorvelIO::ToView(std::function<void()> call) {
  if (fKorvelView == nullptr) return;
  if (InOwnThread()) {
    fKorvelView->PostToView(std::move(call));
  } else {
    call();
  }
}

void TKorvelIO::StartNotice() {
  fProgressTask = kvtAcquisition;
  ToView([view = fKorvelView] { view->IONotify(kvioAcquireStart); });
}

void TKorvelIO::EndNotice() {
  ToView([view = fKorvelView] { view->IONotify(kvioOperationEnd); });
  if (fOnProgress) fOnProgress(this, 100);
  if (fOnFinishWork) {
    if (fKorvelView != nullptr && InOwnThread()) {
      // The handler is copied into the queued call, so replacing it meanwhile has no effect on
      // this notice.
      fKorvelView->PostToView([this, handler = fOnFinishWork] { handler(this); });
    } else {
      fOnFinishWork(this);
    }
  }
  fProgressTask = kvtUnknown;
}

bool TKorvelIO::Acquire(bool bResetParams) {
  if (fgrec != nullptr) return true;
  // The worker's own call fails the last test and goes on to acquire. For the caller, true means
  // only that a worker was started.
  if (!fKVBitmapCreated && fAsyncMode && !InOwnThread()) {
    TKVIOThread::CreateAcquire(*this, bResetParams);
    return true;
  }
  fAborting = false;
  bool result = false;
  try {
    result = AcquireIntoTarget(bResetParams);
  } catch (...) {
    // The end is announced on an error too, before the exception goes on.
    EndNotice();
    throw;
  }
  EndNotice();
  return result;
}

bool TKorvelIO::AcquireIntoTarget(bool bResetParams) {
  if (bResetParams) fParams->SetDefaultParams();
  StartNotice();
  const bool result =
      fAcquireParams->Acquire(fKVBitmap, fParams, fOnProgress, fParams->NativePixelFormat());
  if (result && fOnAcquireBitmap) {
    bool handled = false;
    fOnAcquireBitmap(this, fKVBitmap, fParams->DpiX(), fParams->DpiY(), handled);
  }
  // Follows the bitmap handler, which therefore sees the image with its resolutions as acquired.
  if (result && fAcquireParams->SelectedSourceApi() == kvaTwain && fAutoAdjustDPI) AdjustDPI();
  Update();
  return result;
}

void TKorvelIO::Update() {
  if (fKorvelView == nullptr) return;
  ToView([view = fKorvelView] { view->Update(); });
}

void TKorvelIO::WaitForAsyncThreads() {
  std::unique_lock lock(fAsyncThreadsCS);
  // Waiting releases the lock, which workers need to remove their ids; with none running it
  // returns at once.
  fAsyncThreadsFinishEvent.wait(lock, [this] { return fAsyncThreads.empty(); });
}
