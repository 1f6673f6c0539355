#include "sources/sane/transfer.h"

#include <chrono>
#include <cstring>
#include <filesystem>

#include "sources/kit/held_image.h"
#include "sources/kit/image_files.h"
#include "sources/kit/memory_strip.h"
#include "sources/kit/strip_buffer.h"
#include "sources/kit/transfer_watch.h"
#include "sources/sane/image_rows.h"
#include "sources/sane/sane_log.h"
#include "sources/sane/status_map.h"

namespace ksane {

using namespace twain;

namespace {

constexpr auto kStripTurn = std::chrono::milliseconds(100);

}  // namespace

ImageTransfer::ImageTransfer(const korvel::source::EntryPoints& memory, SANE_Handle handle,
                             const ImageShape& shape, double dpiX, double dpiY)
    : fMemory(memory), fPage(handle, shape), fDpiX(dpiX), fDpiY(dpiY) {}

void ImageTransfer::Describe(TW_IMAGEINFO& info) const {
  const ImageShape& s = fPage.Shape();
  const int32_t length = s.KnownLength() ? s.lines : fFinished ? fPage.RowsTaken() : -1;
  info = korvel::source::ImageInfoOf(PageShapeOf(s), length, fDpiX, fDpiY);
}

Reply ImageTransfer::FaultReply() const {
  const auto fault = fPage.Fault();
  if (!fault) return Reply::Failure(TWCC_OPERATIONERROR);
  // Cancelling has a return code of its own, so it is picked out before ConditionOf would turn it
  // into a failure.
  if (*fault == SANE_STATUS_CANCELLED) return Reply::Code(TWRC_CANCEL);
  return Reply::Failure(ConditionOf(*fault, StatusContext::scan));
}

Reply ImageTransfer::NoImageReply() const {
  if (fPage.Fault()) return FaultReply();
  Log("the device delivered no image");
  return Reply::Failure(TWCC_OPERATIONERROR);
}

Reply ImageTransfer::NextStrip(TW_IMAGEMEMXFER& xfer, korvel::source::RequestNotes&) {
  const korvel::source::StripBuffer buffer(fMemory, xfer.Memory);
  const uint32_t rowBytes = fPage.RowBytes();
  const korvel::source::StripRows strip{0,
                                        fPage.Shape().width,
                                        fPage.RowsTaken(),
                                        korvel::source::RowsFitting(buffer.Bytes(), rowBytes),
                                        rowBytes,
                                        rowBytes};
  bool goesOn = true;
  // A strip goes back a turn after the request with the rows that came, so
  // that the application's progress follows a device slower than its buffer.
  const auto turnEnds = std::chrono::steady_clock::now() + kStripTurn;
  bool taken = false;
  const auto next = [&](uint8_t* out) {
    if (!goesOn || (taken && std::chrono::steady_clock::now() >= turnEnds)) return false;
    if (!fPage.TakeRowInto(out)) return false;
    taken = true;
    // The indicators hear of every row, so the windows paint while a slow
    // device fills the buffer.
    goesOn = korvel::source::TransferGoesOn(fPage.RowsTaken(), Lines());
    return true;
  };
  const Reply reply = korvel::source::WriteComingRows(buffer.Bytes(), strip, next, xfer);
  if (reply.rc != TWRC_SUCCESS) return reply;
  if (xfer.Rows == 0 && fPage.Fault()) return FaultReply();
  if (xfer.Rows == 0 && fPage.RowsTaken() == 0) {
    Log("the device delivered no image");
    return Reply::Failure(TWCC_OPERATIONERROR);
  }
  // A fault after some rows is reported by the next request.
  if (fPage.HasRow() || fPage.Fault()) return Reply::Success();
  fFinished = true;
  return Reply::Code(TWRC_XFERDONE);
}

// A page of known length goes into the DIB as its rows arrive; one of
// unknown length is collected first, since the DIB gives its length ahead.
Reply ImageTransfer::Native(TW_HANDLE& handle) {
  if (!fPage.Shape().KnownLength()) return CollectedNative(handle);
  if (!fPage.HasRow()) return NoImageReply();
  bool cancelled = false;
  const std::optional<TW_HANDLE> dib = ArrivingDib(fMemory, fPage, fDpiX, fDpiY, cancelled);
  if (!dib && !cancelled) return FaultReply();
  fFinished = true;
  if (!dib) return Reply::Code(TWRC_CANCEL);
  handle = *dib;
  return Reply::Code(TWRC_XFERDONE);
}

Reply ImageTransfer::CollectedNative(TW_HANDLE& handle) {
  const std::optional<CollectedImage> collected = CollectRows(fPage, fDpiX, fDpiY);
  if (!collected) {
    fFinished = true;
    return Reply::Code(TWRC_CANCEL);
  }
  const CollectedImage& image = *collected;
  if (fPage.Fault() || image.rows == 0) return NoImageReply();
  handle = korvel::source::BuildDib(fMemory, image);
  fFinished = true;
  return Reply::Code(TWRC_XFERDONE);
}

// A page of known length goes to the file as its rows arrive; one of
// unknown length is collected first, since the files give their length ahead.
Reply ImageTransfer::File(const std::string& path, uint16_t format) {
  if (!fPage.Shape().KnownLength()) return CollectedFile(path, format);
  if (!fPage.HasRow()) return NoImageReply();
  Arrival arrival;
  const auto error =
      korvel::source::WriteImageFile(ArrivingRows(fPage, fDpiX, fDpiY, arrival), format, path);
  if (arrival.cancelled || fPage.Fault()) {
    // What the file got of the page is no image.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (!arrival.cancelled) return FaultReply();
    fFinished = true;
    return Reply::Code(TWRC_CANCEL);
  }
  if (error) {
    Log(*error);
    return Reply::Failure(TWCC_FILEWRITEERROR);
  }
  fFinished = true;
  return Reply::Code(TWRC_XFERDONE);
}

Reply ImageTransfer::CollectedFile(const std::string& path, uint16_t format) {
  const std::optional<CollectedImage> collected = CollectRows(fPage, fDpiX, fDpiY);
  if (!collected) {
    fFinished = true;
    return Reply::Code(TWRC_CANCEL);
  }
  const CollectedImage& image = *collected;
  if (fPage.Fault() || image.rows == 0) return NoImageReply();
  if (const auto error = korvel::source::WriteImageFile(image, format, path)) {
    Log(*error);
    return Reply::Failure(TWCC_FILEWRITEERROR);
  }
  fFinished = true;
  return Reply::Code(TWRC_XFERDONE);
}

}  // namespace ksane
