#include "sources/sane/transfer.h"

#include <cmath>
#include <cstring>
#include <new>
#include <span>

#include "sources/kit/image_files.h"
#include "sources/kit/transfer_watch.h"
#include "sources/sane/image_rows.h"
#include "sources/sane/sane_log.h"
#include "sources/sane/status_map.h"

namespace ksane {
namespace {

using namespace twain;

TW_FIX32 ToFix32(double value) {
  const auto raw = static_cast<int32_t>(std::lround(value * 65536.0));
  return TW_FIX32{static_cast<TW_INT16>(raw >> 16), static_cast<TW_UINT16>(raw & 0xFFFF)};
}

}  // namespace

ImageTransfer::ImageTransfer(const korvel::source::EntryPoints& memory, SANE_Handle handle,
                             const ImageShape& shape, double dpiX, double dpiY)
    : fMemory(memory), fPage(handle, shape), fDpiX(dpiX), fDpiY(dpiY) {}

void ImageTransfer::Describe(TW_IMAGEINFO& info) const {
  const ImageShape& s = fPage.Shape();
  info = TW_IMAGEINFO{};
  info.XResolution = ToFix32(fDpiX);
  info.YResolution = ToFix32(fDpiY);
  info.ImageWidth = s.width;
  info.ImageLength = s.KnownLength() ? s.lines : fFinished ? fPage.RowsTaken() : -1;
  info.SamplesPerPixel = static_cast<TW_INT16>(s.samples);
  for (int i = 0; i < s.samples; ++i) info.BitsPerSample[i] = static_cast<TW_INT16>(s.depth);
  info.BitsPerPixel = static_cast<TW_INT16>(s.BitsPerPixel());
  info.Planar = 0;
  info.PixelType = static_cast<TW_INT16>(s.pixelType);
  info.Compression = TWCP_NONE;
}

Reply ImageTransfer::FaultReply() const {
  const auto fault = fPage.Fault();
  if (!fault) return Reply::Failure(TWCC_OPERATIONERROR);
  if (*fault == SANE_STATUS_CANCELLED) return Reply::Code(TWRC_CANCEL);
  return Reply::Failure(ConditionOf(*fault, StatusContext::scan));
}

Reply ImageTransfer::NextStrip(TW_IMAGEMEMXFER& xfer, korvel::source::RequestNotes&) {
  const TW_MEMORY memory = xfer.Memory;
  std::span<uint8_t> buffer;
  std::optional<korvel::source::BlockLock> lock;
  if ((memory.Flags & TWMF_HANDLE) != 0) {
    lock.emplace(fMemory, memory.TheMem, memory.Length);
    buffer = lock->Bytes().first(std::min<size_t>(lock->Bytes().size(), memory.Length));
  } else if (memory.TheMem != nullptr) {
    buffer = {static_cast<uint8_t*>(memory.TheMem), memory.Length};
  }
  const uint32_t rowBytes = fPage.RowBytes();
  const size_t fit = buffer.size() / rowBytes;
  if (fit == 0) return Reply::Failure(TWCC_BADVALUE);
  const auto firstRow = static_cast<uint32_t>(fPage.RowsTaken());
  size_t rows = 0;
  // The indicators hear of every row, so the windows paint while a slow
  // device fills the buffer.
  while (rows < fit && fPage.HasRow()) {
    std::memcpy(buffer.data() + rows * rowBytes, fPage.TakeRow(), rowBytes);
    ++rows;
    if (!korvel::source::TransferGoesOn(fPage.RowsTaken(), Lines())) break;
  }
  const bool more = fPage.HasRow();
  if (rows == 0 && fPage.Fault()) return FaultReply();
  if (rows == 0 && fPage.RowsTaken() == 0) {
    Log("the device delivered no image");
    return Reply::Failure(TWCC_OPERATIONERROR);
  }
  xfer.Compression = TWCP_NONE;
  xfer.BytesPerRow = rowBytes;
  xfer.Columns = static_cast<TW_UINT32>(fPage.Shape().width);
  xfer.Rows = static_cast<TW_UINT32>(rows);
  xfer.XOffset = 0;
  xfer.YOffset = firstRow;
  xfer.BytesWritten = static_cast<TW_UINT32>(rows * rowBytes);
  // A fault after some rows is reported by the next request.
  if (more || fPage.Fault()) return Reply::Success();
  fFinished = true;
  return Reply::Code(TWRC_XFERDONE);
}

Reply ImageTransfer::Native(TW_HANDLE& handle) {
  const std::optional<CollectedImage> collected = CollectRows(fPage, fDpiX, fDpiY);
  if (!collected) {
    fFinished = true;
    return Reply::Code(TWRC_CANCEL);
  }
  const CollectedImage& image = *collected;
  if (fPage.Fault()) return FaultReply();
  if (image.rows == 0) {
    Log("the device delivered no image");
    return Reply::Failure(TWCC_OPERATIONERROR);
  }
  handle = korvel::source::BuildDib(fMemory, image);
  fFinished = true;
  return Reply::Code(TWRC_XFERDONE);
}

Reply ImageTransfer::File(const std::string& path, uint16_t format) {
  const std::optional<CollectedImage> collected = CollectRows(fPage, fDpiX, fDpiY);
  if (!collected) {
    fFinished = true;
    return Reply::Code(TWRC_CANCEL);
  }
  const CollectedImage& image = *collected;
  if (fPage.Fault()) return FaultReply();
  if (image.rows == 0) {
    Log("the device delivered no image");
    return Reply::Failure(TWCC_OPERATIONERROR);
  }
  if (const auto error = korvel::source::WriteImageFile(image, format, path)) {
    Log(*error);
    return Reply::Failure(TWCC_FILEWRITEERROR);
  }
  fFinished = true;
  return Reply::Code(TWRC_XFERDONE);
}

}  // namespace ksane
