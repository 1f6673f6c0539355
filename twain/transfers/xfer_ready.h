// The single-image transfer run on MSG_XFERREADY, and the working records,
// description and transfer buffer it shares with the multi-image transfer.
#pragma once

#include <cstdint>
#include <functional>

#include "image/bitmap.h"
#include "twain/connection/grec.h"
#include "twain/protocol/twain_protocol.h"

// Describes the image, transfers it in the record's mode into fBitmap and
// ends the transfer; further pending images are discarded. Called by the
// message hook with nState 6.
void KVTW_XferReady(TGrec& grec);

namespace korvel::engine {

// The working records of one image's transfer.
struct TImageTransfer {
  twain::TW_IMAGEINFO info{};
  // The source described a negative width or length: describe again after
  // the transfer.
  bool DelayImageInfo = false;
};

// A resolution to the nearest whole dpi, halves to the even neighbour.
int32_t DpiOf(const twain::TW_FIX32& resolution);
// The image format a transfer fills for the description.
TKVPixelFormat DestinationPixelFormat(const twain::TW_IMAGEINFO& info, bool native);

// The first steps of both description routines: DAT_IMAGEINFO into t and
// the fall-back to native transfer for images a memory transfer cannot
// carry. False, with the transfer ended, when the source cannot describe
// the image.
bool QueryImageInfo(TGrec& grec, TImageTransfer& t, const char* routine);
// What the described size asks of both description routines: a negative
// width or length delays the description, a zero one ends the transfer.
enum class TDescribedSize { known, delayed, none };
TDescribedSize CheckDescribedSize(TGrec& grec, TImageTransfer& t);
// The description once more after the transfer; true only with a real size.
using TDescribeAgain = std::function<bool()>;

// The largest transfer buffer taken, whatever a source prefers: strips of
// this size already cost the engine nothing but the copy.
inline constexpr uint32_t kLargestTransferBuffer = 64 * 1024 * 1024;

// wanted, cut to kLargestTransferBuffer; 0 when the source's minimum is
// larger than that, since a smaller buffer would not serve it.
uint32_t TransferBufferSize(twain::TW_SETUPMEMXFER sizes, uint32_t wanted);

// The transfer buffer of a buffered memory transfer: one global block,
// reused for every strip, released on every way out.
class TXferBuffer {
 public:
  // sizes: the source's answer to DAT_SETUPMEMXFER.
  TXferBuffer(TGrec& grec, twain::TW_SETUPMEMXFER sizes) : fGrec(grec), fSizes(sizes) {}
  ~TXferBuffer() { Free(); }
  TXferBuffer(const TXferBuffer&) = delete;
  TXferBuffer& operator=(const TXferBuffer&) = delete;

  // AllocXFerBuffer: the larger of the source's preferred size and
  // requested, no larger than kLargestTransferBuffer, zero-filled, and xfer
  // prepared for the next request. False when nothing was allocated; a
  // request must then not be sent.
  bool Allocate(uint32_t requested, twain::TW_IMAGEMEMXFER& xfer);
  // FreeXFerBuffer.
  void Free();
  uint32_t Size() const { return fSize; }
  // Offered as a pointer, not as a handle.
  bool IsPointer() const { return (fFlags & twain::TWMF_POINTER) != 0; }
  // The source's preferred size within the bounds Allocate keeps.
  uint32_t Preferred() const { return TransferBufferSize(fSizes, fSizes.Preferred); }
  // The buffer's own memory description, whatever the source left in xfer.
  void Restore(twain::TW_IMAGEMEMXFER& xfer) const;
  // The first bytes of the buffer, for a private copy; null when count
  // exceeds the buffer.
  const uint8_t* Bytes(uint32_t count) const;

 private:
  TGrec& fGrec;
  twain::TW_SETUPMEMXFER fSizes;
  HGLOBAL fHandle = nullptr;
  uint8_t* fPointer = nullptr;  // locked while the block is in use
  uint32_t fSize = 0;
  uint32_t fFlags = 0;
};

}  // namespace korvel::engine
