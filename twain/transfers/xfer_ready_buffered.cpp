#include "twain/transfers/xfer_ready_buffered.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/image_limits.h"
#include "image/io_params.h"
#include "image/progress.h"
#include "twain/capabilities/capability_primitives.h"
#include "twain/connection/connection.h"
#include "twain/connection/global_settings.h"
#include "twain/connection/trace_log.h"
#include "twain/source_list/source_ops.h"
#include "twain/transfers/abort_transfers.h"
#include "twain/transfers/copy_buffer.h"
#include "twain/transfers/empty_requests.h"
#include "twain/transfers/fix_bitmap_size.h"
#include "twain/transfers/rows_in_place.h"

namespace korvel::engine {
namespace {

// A strip kept until a delayed description sizes the image: the request's
// record, its Memory pointing at the private copy of the bytes written.
struct TStoredStrip {
  twain::TW_IMAGEMEMXFER xfer{};
  // The record's Memory.TheMem points into this storage. Growth of the strip list moves the vector
  // and so keeps the address; a copied strip would still point at the original's bytes.
  std::vector<uint8_t> bytes;
};

std::string Numbered(const std::string& label, unsigned value) {
  return label + std::to_string(value);
}

class TBufferedTransfer {
 public:
  TBufferedTransfer(TGrec& grec, TImageTransfer& t, const TDescribeAgain& describeAgain,
                    std::string& caption)
      : g(grec),
        fT(t),
        fDescribeAgain(describeAgain),
        fCaption(caption),
        fRoutine(grec.gmulti ? "KVTW_XferReadyMulti" : "KVTW_XferReady"),
        fBuffer(grec, BufferSizes(grec)) {}

  void Run() {
    if (!fBuffer.Allocate(KVGlobalSettings().TwainTransferBufferSize(), fXfer)) {
      Failed();
      return;
    }
    if (g.gmulti) StartImage();
    while (Request()) {
    }
  }

 private:
  // Steps 1 to 3: the mode's trace, the progress scale and the source's sizes.
  twain::TW_SETUPMEMXFER BufferSizes(TGrec& grec) {
    KVTW_Log(fRoutine, grec.gmulti ? "Buffered transfer mode" : "buffered transfer mode");
    if (!grec.gmulti) SetProgressScale();
    twain::TW_SETUPMEMXFER setup{};
    const bool ok =
        KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_SETUPMEMXFER, twain::MSG_GET, &setup);
    KVTW_Log(fRoutine, ok ? "DAT_SETUPMEMXFER Ok" : "DAT_SETUPMEMXFER FAILED!");
    return setup;
  }

  // per1 is the percentage one row is worth: 0.05 for 2000 rows. A zero length is passed over to
  // avoid dividing by it.
  void SetProgressScale() {
    if (g.Progress != nullptr && fT.info.ImageLength != 0)
      g.Progress->per1 = 100.0 / fT.info.ImageLength;
  }

  void StartImage() {
    SetProgressScale();
    fLastPercent = -1;
    g.ReceivedRect = kNothingReceived;
  }

  // One DAT_IMAGEMEMXFER request and what follows it; false when the
  // transfer is over.
  bool Request() {
    // Whatever the source left in the record, each request offers the buffer
    // or the image's next rows.
    fBuffer.Restore(fXfer);
    fInPlace = fRows.Offer(g, fBuffer.Size(), fXfer);
    const bool ok = KVTW_DS(g, twain::DG_IMAGE, twain::DAT_IMAGEMEMXFER, twain::MSG_GET, &fXfer);
    KVTW_Log(fRoutine, ok ? "DAT_IMAGEMEMXFER Ok" : "DAT_IMAGEMEMXFER FAILED! (image terminated?)");
    int16_t rc = g.rc;
    if (fInPlace && rc != twain::TWRC_SUCCESS && rc != twain::TWRC_XFERDONE) fRows.Withdraw();
    if (g.gmulti) KVTW_Log(fRoutine, Numbered("rc = ", static_cast<uint16_t>(rc)));
    if (!g.driverException && rc == twain::TWRC_FAILURE) {
      const uint16_t cc = KVTW_GetConditionCode(g);
      g.rc = rc;
      if (g.gmulti) {
        KVTW_Log(fRoutine, Numbered("condCode = ", cc));
        if (cc == twain::TWCC_BADVALUE && fBuffer.Size() > fBuffer.Preferred()) {
          KVTW_Log(fRoutine, "try to realloc");
          return Reallocate();
        }
        if (cc == twain::TWCC_PAPERJAM || cc == twain::TWCC_PAPERDOUBLEFEED ||
            cc == twain::TWCC_NOMEDIA) {
          KVTW_Log(fRoutine, "Cancelling");
          rc = twain::TWRC_CANCEL;
        }
      } else if (cc == twain::TWCC_BADVALUE && fBuffer.Size() != fBuffer.Preferred()) {
        return Reallocate();
      }
    }
    switch (rc) {
      case twain::TWRC_SUCCESS:
        KVTW_Log(fRoutine, "TWRC_SUCCESS begin");
        fSent = true;
        if (!Receive()) return Ended();
        KVTW_Log(fRoutine, "TWRC_SUCCESS or TWRC_XFERDONE end");
        if (!fEmpty.Counts(fXfer.BytesWritten)) return Ended();
        return Progress();
      case twain::TWRC_XFERDONE:
        KVTW_Log(fRoutine, "TWRC_XFERDONE begin");
        fSent = true;
        if (!Receive()) return Ended();
        Done();
        return false;
      case twain::TWRC_CANCEL:
        KVTW_Log(fRoutine, "TWRC_CANCEL");
        g.breakModalLoop = true;
        g.nState = 7;
        g.fAborting = true;
        return false;
      case twain::TWRC_FAILURE:
        KVTW_Log(fRoutine, "TWRC_FAILURE");
        if (g.gmulti && g.Progress != nullptr && g.Progress->Aborting != nullptr) {
          *g.Progress->Aborting = true;
        }
        return Failed();
      default:
        KVTW_Log(fRoutine,
                 Numbered("Unknown answer, transfer ended: rc = ", static_cast<uint16_t>(rc)));
        return Ended();
    }
  }

  bool Reallocate() {
    fBuffer.Free();
    if (!fBuffer.Allocate(fBuffer.Preferred(), fXfer)) return Failed();
    return true;
  }

  bool Failed() {
    g.nState = 6;
    g.fAborting = true;
    return false;
  }

  // The engine ends the transfer: a source that has sent data is
  // transferring (state 7) and is told so by MSG_ENDXFER.
  bool Ended() {
    g.nState = fSent ? 7 : 6;
    g.fAborting = true;
    return false;
  }

  // The strip just received, into the image or into a private copy.
  bool Receive() {
    if (!fInPlace) fBuffer.Restore(fXfer);
    if (g.gmulti) {
      if (!fBaseRowSet) fBaseRow = fXfer.YOffset;
      fBaseRowSet = true;
      fXfer.YOffset -= fBaseRow;
    }
    if (!fT.DelayImageInfo) {
      if (g.fBitmap == nullptr) return false;
      if (fInPlace) return fRows.Receive(g, fT.info, fXfer);
      if (!CopyBuffer(g, *g.fBitmap, fT.info, true, fXfer)) return false;
      fRows.Learn(g, fT.info, fXfer, fBuffer.IsPointer());
      return true;
    }
    const uint8_t* bytes = fBuffer.Bytes(fXfer.BytesWritten);
    if (bytes == nullptr || !StoredFit(fXfer.BytesWritten)) return false;
    TStoredStrip& strip = fStrips.emplace_back();
    strip.bytes.assign(bytes, bytes + fXfer.BytesWritten);
    strip.xfer = fXfer;
    strip.xfer.Memory.Flags = twain::TWMF_APPOWNS | twain::TWMF_POINTER;
    strip.xfer.Memory.Length = fXfer.BytesWritten;
    strip.xfer.Memory.TheMem = strip.bytes.data();
    return true;
  }

  // The strips kept for an image of unknown size may hold no more than the
  // largest image the image pack takes, at the described depth.
  bool StoredFit(uint32_t more) {
    // Rounds up to whole bytes: 24 bits give 3 and 1 bit gives 1; the lower bound keeps a depth of
    // zero from making the limit zero.
    const auto bytesPerPixel = std::max<int64_t>(1, (fT.info.BitsPerPixel + 7) / 8);
    fStoredBytes += more;
    if (fStoredBytes <= KVMaxImagePixels() * bytesPerPixel) return true;
    KVTW_Log(fRoutine, "Image too large: " + std::to_string(fStoredBytes) +
                           " bytes of strips before its size is known");
    return false;
  }

  void Done() {
    if (g.gmulti) {
      std::string caption;
      fCaption = GetOneString(g, twain::CAP_CAPTION, caption) ? caption : std::string();
    } else if (g.IOParams != nullptr) {
      g.IOParams->SetFilename("");
    }
    g.nState = 7;
    g.transferDone = true;
    // The stored strips need the new description while the source is still in state 7, before
    // EndTransfer; cropping follows last because CopyBuffer grows ReceivedRect.
    if (fT.DelayImageInfo) WriteStoredStrips();
    EndTransfer(g);
    if (!g.gmulti) FixBitmapSize(g);
  }

  void WriteStoredStrips() {
    if (g.gmulti) KVTW_Log(fRoutine, "Get image info");
    // Without a real size there is no image to write the strips into.
    if (!fDescribeAgain() || g.fBitmap == nullptr) {
      g.transferDone = false;
      g.fAborting = true;
      return;
    }
    for (size_t i = 0; i < fStrips.size(); ++i) {
      if (g.gmulti) KVTW_Log(fRoutine, Numbered("Copy buffer ", static_cast<unsigned>(i)));
      if (!CopyBuffer(g, *g.fBitmap, fT.info, false, fStrips[i].xfer)) {
        // Strips already copied stay in the bitmap, but without transferDone the single transfer
        // does not deliver it.
        g.transferDone = false;
        g.fAborting = true;
        return;
      }
    }
  }

  // The progress step; the single-image form also obeys the abort flag.
  bool Progress() {
    PProgressRec progress = g.Progress;
    if (progress == nullptr) return true;
    // With per1 at 0.05, a strip at row 1000 with 128 rows gives 56.4, cut to 56. Adding as
    // doubles keeps large offsets from wrapping.
    const auto percent = static_cast<int32_t>(
        std::trunc((static_cast<double>(fXfer.YOffset) + fXfer.Rows) * progress->per1));
    if (g.gmulti) {
      if (progress->OnProgress && percent != fLastPercent) {
        progress->OnProgress(progress->Sender, percent);
        fLastPercent = percent;
      }
      return true;
    }
    if (progress->OnProgress) progress->OnProgress(progress->Sender, percent);
    if (progress->Aborting != nullptr && *progress->Aborting) {
      g.nState = 7;
      g.fAborting = true;
      return false;
    }
    return true;
  }

  TGrec& g;
  TImageTransfer& fT;
  const TDescribeAgain& fDescribeAgain;
  std::string& fCaption;
  const char* fRoutine;
  TXferBuffer fBuffer;
  TRowsInPlace fRows;
  bool fInPlace = false;  // the request under way offers the image's rows
  twain::TW_IMAGEMEMXFER fXfer{};
  TEmptyRequests fEmpty{fRoutine};
  bool fSent = false;
  int64_t fStoredBytes = 0;
  std::vector<TStoredStrip> fStrips;
  // No real percentage equals -1, so the first step is reported even at 0.
  int32_t fLastPercent = -1;
  uint32_t fBaseRow = 0;
  bool fBaseRowSet = false;
};

}  // namespace

void BufferedTransfer(TGrec& grec, TImageTransfer& t, const TDescribeAgain& describeAgain,
                      std::string& caption) {
  TBufferedTransfer(grec, t, describeAgain, caption).Run();
}

}  // namespace korvel::engine
