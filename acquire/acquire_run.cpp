// The acquisition of the parameters object: dispatched to the effective API.
#include "acquire/acquire_params.h"
#include "twain/acquisition/acquire.h"
#include "twain/parameters/twain_owner.h"
#include "twain/parameters/twain_params.h"
#include "win/window.h"

bool TKVAcquireParams::Acquire(TKVBitmap* DestBitmap, TIOParams* DestIOParams,
                               const TKVProgressEvent& OnProgress, bool NativePixelFormat) {
  // A single image needs no callback, so an empty one is passed; the bitmap and its parameters
  // receive the result.
  return DoAcquire(false, DestBitmap, NativePixelFormat, OnProgress, nullptr, DestIOParams);
}

bool TKVAcquireParams::Acquire(const TKVMultiCallBack& OnGetImage,
                               const TKVProgressEvent& OnProgress, bool NativePixelFormat) {
  return DoAcquire(true, nullptr, NativePixelFormat, OnProgress, OnGetImage, nullptr);
}

bool TKVAcquireParams::DoAcquire(bool multiple, TKVBitmap* DestBitmap, bool NativePixelFormat,
                                 const TKVProgressEvent& OnProgress,
                                 const TKVMultiCallBack& OnGetImage, TIOParams* DestIOParams) {
  // Cleared before anything else, so an abort left from an earlier run does not stop this one. An
  // abort requested before the call is therefore lost.
  fAborting = false;
  if (SelectedSourceApi() != kvaTwain) return false;
  TProgressRec progress;
  progress.OnProgress = OnProgress;
  progress.Sender = fOwner;
  // The progress record and the engine call below share this one flag, so SetAborting from another
  // thread reaches both. This object has to outlive the acquisition.
  progress.Aborting = &fAborting;
  // Only a single acquisition drops the previous error here; for a multiple one this method leaves
  // the old record in place.
  if (!multiple) {
    fTwainParams->LastError = 0;
    fTwainParams->LastErrorStr.clear();
  }
  const bool result = KVTW_Acquire(DestBitmap, multiple, *fTwainParams, OnGetImage, DestIOParams,
                                   &progress, &fTwainParams->TwainShared, OwnerWindowHandle(fOwner),
                                   NativePixelFormat, &fAborting);
  // The source's dialog had the keyboard; it goes back to the owner.
  if (const HWND owner = OwnerWindowHandle(fOwner); owner != nullptr) SetFocus(owner);
  return result;
}
