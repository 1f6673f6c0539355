/*
 * Receives images in a loop for as long as the source has another one ready. Each pass checks for
 * a stop request, describes the image and normally allocates its bitmap, moves the pixels in the
 * record's transfer mode, then corrects them, calls the callback and ends that transfer. The steps
 * communicate through the TGrec: fBitmap points at the current image, fAborting carries a stop,
 * and nState decides whether another pass follows.
 */
#include "twain/transfers/xfer_ready_multi.h"

#include <exception>
#include <memory>
#include <string>

#include "image/bitmap.h"
#include "image/io_params.h"
#include "image/progress.h"
#include "twain/acquisition/acquire_bw_invert.h"
#include "twain/connection/trace_log.h"
#include "twain/transfers/abort_transfers.h"
#include "twain/transfers/file_transfer.h"
#include "twain/transfers/fix_bitmap_size.h"
#include "twain/transfers/native_transfer.h"
#include "twain/transfers/rgb_order.h"
#include "twain/transfers/xfer_ready.h"
#include "twain/transfers/xfer_ready_buffered.h"

namespace {

using korvel::engine::TImageTransfer;

constexpr const char* kRoutine = "KVTW_XferReadyMulti";
constexpr const char* kInfoRoutine = "KVTW_XferReadyMulti.ImageInfo";

// The image being transferred: owned here, lent to the record's fBitmap,
// which is null again whenever no image is under way.
class TCurrentImage {
 public:
  explicit TCurrentImage(TGrec& grec) : fGrec(grec) {}
  // Also covers early returns and an exception passing through the loop, so fBitmap does not
  // outlive the image it points to.
  ~TCurrentImage() { Release(); }
  TCurrentImage(const TCurrentImage&) = delete;
  TCurrentImage& operator=(const TCurrentImage&) = delete;

  TKVBitmap& CreateNew() {
    // The old bitmap goes first, so two pages are not held at once and fBitmap stays null if the
    // allocation throws.
    Release();
    fImage = std::make_unique<TKVBitmap>();
    fGrec.fBitmap = fImage.get();
    return *fImage;
  }
  void Release() {
    fGrec.fBitmap = nullptr;
    fImage.reset();
  }

 private:
  TGrec& fGrec;
  std::unique_ptr<TKVBitmap> fImage;
};

// False means there is no image to transfer. True does not promise a bitmap: with a delayed size,
// native and buffered modes get none until describeAgain comes back here.
bool DescribeAndCreate(TGrec& grec, TImageTransfer& t, TCurrentImage& image, bool& ended) {
  if (!korvel::engine::QueryImageInfo(grec, t, kInfoRoutine)) {
    ended = true;
    return false;
  }
  switch (korvel::engine::CheckDescribedSize(grec, t)) {
    case korvel::engine::TDescribedSize::delayed:
      // The transfer file knows the size: it is loaded into an empty image.
      if (grec.TransferMode == tmFile) image.CreateNew();
      return true;
    case korvel::engine::TDescribedSize::none:
      ended = true;
      return false;
    case korvel::engine::TDescribedSize::known:
      break;
  }
  TKVBitmap& created = image.CreateNew();
  created.Allocate(t.info.ImageWidth, t.info.ImageLength,
                   korvel::engine::DestinationPixelFormat(t.info, grec.NativePixelFormat), -1, 255);
  // Its pages are taken on another core while the source scans; a native
  // transfer's DIB brings rows of its own.
  if (grec.TransferMode != tmNative) created.CommitAhead();
  KVTW_Log(kInfoRoutine, "end");
  return true;
}

// ImageInfo of the multi-image transfer.
bool ImageInfo(TGrec& grec, TImageTransfer& t, TCurrentImage& image) {
  KVTW_Log(kInfoRoutine, "begin");
  bool ended = false;
  try {
    return DescribeAndCreate(grec, t, image, ended);
  } catch (const std::exception& e) {
    // A standard exception, such as a failed allocation, becomes a plain false, so it does not
    // unwind through a transfer that called describeAgain.
    KVTW_Log(kInfoRoutine, "Exception!");
    KVTW_Log(kInfoRoutine, e.what());
    if (!ended) KVTW_AbortAllPendingXfers(grec);
    return false;
  }
}

bool AbortRequested(const TGrec& grec) {
  return grec.Progress != nullptr && grec.Progress->Aborting != nullptr && *grec.Progress->Aborting;
}

void DescribeIntoParams(TIOParams& params, const twain::TW_IMAGEINFO& info, int32_t dpiX,
                        int32_t dpiY, const std::string& caption) {
  // A depth of 4 gives one sample of 4 bits and 24 gives three of 8; a depth such as 16 or 48
  // leaves both fields as they were.
  const int16_t bits = info.BitsPerPixel;
  if (bits >= 1 && bits <= 8) {
    params.SetBitsPerSample(bits);
    params.SetSamplesPerPixel(1);
  } else if (bits == 24) {
    params.SetBitsPerSample(8);
    params.SetSamplesPerPixel(3);
  }
  params.SetDpiX(dpiX);
  params.SetDpiY(dpiY);
  params.SetWidth(info.ImageWidth);
  params.SetOriginalWidth(info.ImageWidth);
  params.SetHeight(info.ImageLength);
  params.SetOriginalHeight(info.ImageLength);
  params.FreeColorMap();
  params.SetFilename(caption);
}

// Only buffered mode is given the caption, so it stays empty through native and file runs.
void Transfer(TGrec& grec, TImageTransfer& t, const korvel::engine::TDescribeAgain& describeAgain,
              std::string& caption) {
  switch (grec.TransferMode) {
    case tmNative:
      korvel::engine::NativeTransfer(grec, t, describeAgain);
      break;
    case tmFile:
      korvel::engine::FileTransfer(grec, t);
      break;
    case tmBuffered:
      korvel::engine::BufferedTransfer(grec, t, describeAgain, caption);
      break;
  }
}

// Step 6 for the image just transferred; false when the run is over.
bool Deliver(TGrec& grec, const TImageTransfer& t, TCurrentImage& image,
             const std::string& caption) {
  if (grec.fBitmap != nullptr && grec.BWToInvert) {
    korvel::engine::InvertBlackAndWhite(*grec.fBitmap);
  }
  FixBitmapSize(grec);
  // A DIB or a file brings blue, green, red; the strips were written in the order asked for.
  if (grec.fBitmap != nullptr && grec.TransferMode != tmBuffered &&
      korvel::engine::KeepsRgbOrder(grec)) {
    korvel::engine::TurnToRgbOrder(*grec.fBitmap);
  }
  const int32_t dpiX = korvel::engine::DpiOf(t.info.XResolution);
  const int32_t dpiY = korvel::engine::DpiOf(t.info.YResolution);
  if (!grec.fAborting && grec.MultiCallBack && grec.fBitmap != nullptr) {
    grec.MultiCallBack(grec.fBitmap, grec.IOParams, dpiX, dpiY);
  }
  // Read after the callback, so a stop requested during it is in fAborting before EndTransfer
  // runs.
  if (grec.extAborting != nullptr && *grec.extAborting) grec.fAborting = true;
  image.Release();
  // The bitmap is gone by now; size and depth come from the description in t.
  if (grec.IOParams != nullptr) DescribeIntoParams(*grec.IOParams, t.info, dpiX, dpiY, caption);
  korvel::engine::EndTransfer(grec);
  // State 6 is TWAIN's transfer-ready state, so another image is waiting; any other value ends the
  // loop.
  return grec.nState == 6;
}

}  // namespace

void KVTW_XferReadyMulti(TGrec& grec, const MSG*) {
  KVTW_Log(kRoutine, "begin");
  std::string caption;
  TCurrentImage image(grec);
  for (;;) {
    KVTW_Log(kRoutine, "Getting another image");
    if (AbortRequested(grec)) {
      KVTW_Log(kRoutine, "Ending : Aborting = true!");
      // Pending images are discarded while the source still counts them.
      KVTW_AbortAllPendingXfers(grec);
      grec.nState = 5;
      return;
    }
    // New for each pass, so nothing of the previous image's description carries over.
    TImageTransfer t;
    // Deliver can set fAborting at the end of one pass; this test keeps the next one from
    // transferring.
    if (!ImageInfo(grec, t, image) || grec.fAborting) {
      KVTW_Log(kRoutine, "Ending : ABORTED, image info not available!");
      KVTW_AbortAllPendingXfers(grec);
      grec.nState = 5;
      grec.fAborting = true;
      return;
    }
    if (t.DelayImageInfo) KVTW_Log(kRoutine, "DelayImageInfo = True");
    // Holds references to this pass's locals, so it must not be kept beyond the pass. A
    // description still marked DelayImageInfo counts as failure.
    const korvel::engine::TDescribeAgain describeAgain = [&grec, &t, &image] {
      return ImageInfo(grec, t, image) && !t.DelayImageInfo;
    };
    Transfer(grec, t, describeAgain, caption);
    if (!Deliver(grec, t, image, caption)) break;
  }
  grec.breakModalLoop = true;
  KVTW_AbortAllPendingXfers(grec);
  KVTW_Log(kRoutine, "end");
}
