#include "twain/transfers/xfer_ready.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "image/image_limits.h"
#include "image/io_params.h"
#include "twain/capabilities/fix32.h"
#include "twain/connection/connection.h"
#include "twain/connection/trace_log.h"
#include "twain/parameters/twain_params.h"
#include "twain/transfers/abort_transfers.h"
#include "twain/transfers/file_transfer.h"
#include "twain/transfers/fix_bitmap_size.h"
#include "twain/transfers/native_transfer.h"
#include "twain/transfers/xfer_ready_buffered.h"

namespace korvel::engine {

int32_t DpiOf(const twain::TW_FIX32& resolution) {
  // nearbyint rounds halves to the even neighbour in the default mode.
  return static_cast<int32_t>(std::nearbyint(DoubleFromFIX32(resolution)));
}

// One-bit images stay one-bit either way; without native, all other depths widen to 24-bit colour,
// so an 8-bit grey page becomes kv24RGB and only native keeps it kv8g.
TKVPixelFormat DestinationPixelFormat(const twain::TW_IMAGEINFO& info, bool native) {
  const int16_t bits = info.BitsPerPixel;
  if (bits == 1) return kv1g;
  if (!native) return kv24RGB;
  switch (bits) {
    case 8:
      return kv8g;
    case 16:
      return kv16g;
    case 48:
      return kv48RGB;
    default:
      // Depths the memory transfer cannot write keep the usual colour image.
      return kv24RGB;
  }
}

bool QueryImageInfo(TGrec& grec, TImageTransfer& t, const char* routine) {
  t.DelayImageInfo = false;
  t.info = twain::TW_IMAGEINFO{};
  if (!KVTW_DS(grec, twain::DG_IMAGE, twain::DAT_IMAGEINFO, twain::MSG_GET, &t.info)) {
    KVTW_AbortAllPendingXfers(grec);
    KVTW_Log(routine, "Not available!");
    return false;
  }
  // A memory transfer carries only uncompressed chunky black-and-white, grey
  // and RGB images; the change holds for the rest of the acquisition.
  if (grec.TransferMode != tmFile && (t.info.PixelType > twain::TWPT_RGB || t.info.Planar != 0 ||
                                      t.info.Compression != twain::TWCP_NONE)) {
    grec.TransferMode = tmNative;
  }
  return true;
}

// The negative test comes first, so a size of -1 by 0 is delayed and does not end the transfer.
TDescribedSize CheckDescribedSize(TGrec& grec, TImageTransfer& t) {
  if (t.info.ImageWidth < 0 || t.info.ImageLength < 0) {
    t.DelayImageInfo = true;
    return TDescribedSize::delayed;
  }
  if (t.info.ImageWidth == 0 || t.info.ImageLength == 0) {
    KVTW_AbortAllPendingXfers(grec);
    return TDescribedSize::none;
  }
  // Refused before any memory is taken for it.
  CheckImagePixels(t.info.ImageWidth, t.info.ImageLength);
  return TDescribedSize::known;
}

// Against the 64 MiB cap, a wanted 80 MiB gives 64 MiB, while a minimum of 100 MiB gives 0
// whatever is wanted.
uint32_t TransferBufferSize(twain::TW_SETUPMEMXFER sizes, uint32_t wanted) {
  if (sizes.MinBufSize > kLargestTransferBuffer) return 0;
  return std::min(wanted, kLargestTransferBuffer);
}

bool TXferBuffer::Allocate(uint32_t requested, twain::TW_IMAGEMEMXFER& xfer) {
  const twain::TW_SETUPMEMXFER sizes = fSizes;
  fSize = TransferBufferSize(sizes, std::max<uint32_t>(sizes.Preferred, requested));
  char text[96];
  std::snprintf(text, sizeof text, "bufsize = %u, actual = %u", requested, fSize);
  KVTW_Log("AllocXFerBuffer", text);
  if (fSize == 0 && sizes.MinBufSize > kLargestTransferBuffer) {
    std::snprintf(text, sizeof text, "The source asks for buffers of at least %u bytes",
                  static_cast<uint32_t>(sizes.MinBufSize));
    KVTW_Log("AllocXFerBuffer", text);
  }
  const korvel::gmem::TBlockMemory& memory = fGrec.Memory;
  fHandle = fSize != 0 ? memory.Allocate(fSize) : nullptr;
  fPointer = fHandle != nullptr ? static_cast<uint8_t*>(memory.Lock(fHandle)) : nullptr;
  if (fPointer == nullptr) {
    Free();
    return false;
  }
  xfer.Compression = twain::TWON_DONTCARE16;
  xfer.BytesPerRow = xfer.Columns = xfer.Rows = twain::TWON_DONTCARE32;
  xfer.XOffset = xfer.YOffset = xfer.BytesWritten = twain::TWON_DONTCARE32;
  fFlags = fGrec.TWParams->UseMemoryHandle() ? twain::TWMF_APPOWNS | twain::TWMF_HANDLE
                                             : twain::TWMF_APPOWNS | twain::TWMF_POINTER;
  Restore(xfer);
  std::snprintf(text, sizeof text, "%p", xfer.Memory.TheMem);
  KVTW_Log("AllocXFerBuffer", text);
  return true;
}

void TXferBuffer::Free() {
  if (fHandle == nullptr) return;
  if (fPointer != nullptr) fGrec.Memory.Unlock(fHandle);
  fGrec.Memory.Free(fHandle);
  fHandle = nullptr;
  fPointer = nullptr;
  fSize = 0;
}

void TXferBuffer::Restore(twain::TW_IMAGEMEMXFER& xfer) const {
  xfer.Memory.Flags = fFlags;
  xfer.Memory.Length = fSize;
  xfer.Memory.TheMem = (fFlags & twain::TWMF_HANDLE) != 0 ? static_cast<void*>(fHandle) : fPointer;
}

const uint8_t* TXferBuffer::Bytes(uint32_t count) const {
  return count <= fSize ? fPointer : nullptr;
}

}  // namespace korvel::engine

namespace {

using korvel::engine::TImageTransfer;

constexpr const char* kRoutine = "KVTW_XferReady";
constexpr const char* kInfoRoutine = "KVTW_XferReady.ImageInfo";

// Depths outside 1 to 8, 24 and 48 leave the sample fields as they were, while resolution and size
// are set in every case. A delayed description writes its negative size here too, until the real
// one replaces it.
void DescribeIntoParams(TIOParams& params, const twain::TW_IMAGEINFO& info) {
  const int16_t bits = info.BitsPerPixel;
  if (bits >= 1 && bits <= 8) {
    params.SetBitsPerSample(bits);
    params.SetSamplesPerPixel(1);
  } else if (bits == 24) {
    params.SetBitsPerSample(8);
    params.SetSamplesPerPixel(3);
  } else if (bits == 48) {
    params.SetBitsPerSample(16);
    params.SetSamplesPerPixel(3);
  }
  params.SetDpiX(korvel::engine::DpiOf(info.XResolution));
  params.SetDpiY(korvel::engine::DpiOf(info.YResolution));
  params.SetWidth(info.ImageWidth);
  params.SetHeight(info.ImageLength);
  params.SetOriginalWidth(info.ImageWidth);
  params.SetOriginalHeight(info.ImageLength);
  params.FreeColorMap();
}

bool DescribeAndSize(TGrec& grec, TImageTransfer& t, bool& ended) {
  if (!korvel::engine::QueryImageInfo(grec, t, kInfoRoutine)) {
    ended = true;
    return false;
  }
  if (grec.IOParams != nullptr) DescribeIntoParams(*grec.IOParams, t.info);
  switch (korvel::engine::CheckDescribedSize(grec, t)) {
    case korvel::engine::TDescribedSize::delayed:
      return true;
    case korvel::engine::TDescribedSize::none:
      ended = true;
      return false;
    case korvel::engine::TDescribedSize::known:
      break;
  }
  if (grec.fBitmap == nullptr) return false;
  const int32_t width = t.info.ImageWidth;
  const int32_t length = t.info.ImageLength;
  const TKVPixelFormat format =
      korvel::engine::DestinationPixelFormat(t.info, grec.NativePixelFormat);
  TKVBitmap& image = *grec.fBitmap;
  if (image.Width() != width || image.Height() != length || image.PixelFormat() != format) {
    image.Allocate(width, length, format, -1, 255);
  }
  // Its pages are taken on another core while the source scans; a native
  // transfer's DIB brings rows of its own.
  if (grec.TransferMode != tmNative) image.CommitAhead();
  KVTW_Log(kInfoRoutine, "end");
  return true;
}

// ImageInfo of the single-image transfer.
bool ImageInfo(TGrec& grec, TImageTransfer& t) {
  KVTW_Log(kInfoRoutine, "begin");
  bool ended = false;
  try {
    return DescribeAndSize(grec, t, ended);
  } catch (const std::exception& e) {
    KVTW_Log(kInfoRoutine, "Exception!");
    KVTW_Log(kInfoRoutine, e.what());
    if (!ended) KVTW_AbortAllPendingXfers(grec);
    return false;
  }
}

// The image a single transfer fills: the target gets it once the transfer
// is done or once rows of a buffered transfer have arrived (a cancelled or
// failed one keeps them at full size); otherwise the target stays as it was.
class TWorkingImage {
 public:
  explicit TWorkingImage(TGrec& grec) : fGrec(grec), fTarget(grec.fBitmap) {
    if (fTarget != nullptr) grec.fBitmap = &fImage;
  }
  // Runs on exceptions too; without it the record would keep pointing at fImage after its
  // destruction.
  ~TWorkingImage() { fGrec.fBitmap = fTarget; }
  TWorkingImage(const TWorkingImage&) = delete;
  TWorkingImage& operator=(const TWorkingImage&) = delete;

  void Deliver() {
    if (fTarget == nullptr) return;
    if (fGrec.transferDone || korvel::engine::RowsReceived(fGrec)) *fTarget = std::move(fImage);
  }

 private:
  TGrec& fGrec;
  TKVBitmap* fTarget;
  TKVBitmap fImage;
};

}  // namespace

void KVTW_XferReady(TGrec& grec) {
  KVTW_Log(kRoutine, "begin");
  TImageTransfer t;
  TWorkingImage image(grec);
  if (!ImageInfo(grec, t)) {
    grec.fAborting = true;
    KVTW_Log(kRoutine, "ABORTED, image info not available!");
    return;
  }
  if (t.DelayImageInfo) KVTW_Log(kRoutine, "DelayImageInfo = True");
  const korvel::engine::TDescribeAgain describeAgain = [&grec, &t] {
    return ImageInfo(grec, t) && !t.DelayImageInfo;
  };
  switch (grec.TransferMode) {
    case tmNative:
      korvel::engine::NativeTransfer(grec, t, describeAgain);
      break;
    case tmFile:
      korvel::engine::FileTransfer(grec, t);
      break;
    case tmBuffered: {
      std::string caption;
      korvel::engine::BufferedTransfer(grec, t, describeAgain, caption);
      break;
    }
  }
  image.Deliver();
  grec.breakModalLoop = true;
  KVTW_AbortAllPendingXfers(grec);
  KVTW_Log(kRoutine, "end");
}
