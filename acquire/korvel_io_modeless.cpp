// The modeless acquisition of the I/O component: the source's dialog stays
// open and every image it delivers replaces the view's image.
#include <utility>

#include "acquire/korvel_io.h"
#include "twain/acquisition/modeless_acquire.h"
#include "twain/parameters/twain_params.h"

bool TKorvelIO::TwainAcquireOpen() {
  if (fgrec != nullptr || fKorvelView == nullptr) return false;
  fAborting = false;
  fTwainParams->FreeResources();
  fTwainParams->LastError = 0;
  fTwainParams->LastErrorStr.clear();
  fgrec = KVTWAINAcquireOpen(
      *fTwainParams, &fTwainParams->TwainShared, fParams, [this] { OnModelessClose(); },
      [this](TKVBitmap* Bitmap, TIOParams*& IOParams, int32_t ImDpiX, int32_t ImDpiY) {
        OnModelessImage(Bitmap, IOParams, ImDpiX, ImDpiY);
      },
      fKorvelView, fParams->NativePixelFormat());
  return fgrec != nullptr;
}

void TKorvelIO::TwainAcquireClose() {
  if (fgrec == nullptr) return;
  // The close callback clears fgrec while the engine still works on the record.
  PGrec grec = fgrec;
  KVTWAINAcquireClose(grec);
  fgrec = nullptr;
}

void TKorvelIO::OnModelessImage(TKVBitmap* Bitmap, TIOParams*& IOParams, int32_t ImDpiX,
                                int32_t ImDpiY) {
  bool handled = false;
  if (fOnAcquireBitmap) fOnAcquireBitmap(this, Bitmap, ImDpiX, ImDpiY, handled);
  if (handled) return;
  IOParams = fParams;
  // The engine discards its image after this call: take it over instead of copying it.
  std::swap(*fKVBitmap, *Bitmap);
  if (fAutoAdjustDPI) AdjustDPI();
  Update();
}

void TKorvelIO::OnModelessClose() {
  fgrec = nullptr;
  if (fOnAcquireClose) fOnAcquireClose(this);
}
