/*
 * Runs a batch of pages on one open SANE device. StartBatch notes resolution and feeder,
 * StartImage makes an ImageTransfer from a started page, and EndImage closes it and, with a
 * feeder, starts the next page at once to learn whether there is one. That page waits in fNextPage
 * for the following StartImage; EndBatch cancels the device and drops both.
 */
#include "sources/sane/open_device.h"

#include <algorithm>

#include "sources/kit/custom_data_block.h"
#include "sources/kit/file_formats.h"
#include "sources/sane/image_shape.h"
#include "sources/sane/sane_client.h"
#include "sources/sane/sane_log.h"
#include "sources/sane/saved_options.h"
#include "sources/sane/status_map.h"

namespace ksane {
namespace {

using namespace twain;

// The buffer the source prefers: whole rows, about this many bytes.
constexpr uint32_t kPreferredBuffer = 1 << 20;
constexpr uint32_t kLargestBuffer = 64u << 20;
constexpr const char* kDefaultFileName = "korvel_sane.bmp";

}  // namespace

// Members are initialised in the order the class declares them, and each here uses earlier ones:
// fOptions needs fHandle, fScan needs fOptions, fCapabilities needs fScan and fSettings. The base
// is given fCapabilities before that member is constructed, so its constructor may keep the
// reference but not use the table.
OpenDevice::OpenDevice(korvel::source::EntryPoints entryPoints, NamedDevice device,
                       std::unique_ptr<DeviceHandle> handle)
    : TableDevice(fCapabilities, kDefaultFileName),
      fEntryPoints(entryPoints),
      fDevice(std::move(device)),
      fHandle(std::move(handle)),
      fOptions(fHandle->Get()),
      fScan(fOptions, fHandle->Get()),
      fCapabilities(fEntryPoints, CapabilityRows(fScan, fSettings), fSettings,
                    [] { return SourceSettings{}; }) {}

void OpenDevice::OutOfMemory() { Log("out of memory for " + fDevice.productName); }

Reply OpenDevice::CustomData(uint16_t msg, TW_CUSTOMDSDATA& data, korvel::source::RequestNotes&) {
  if (msg == MSG_GET) {
    korvel::source::HandOut(fEntryPoints, SaveOptions(fOptions), data);
    return Reply::Success();
  }
  // Any message other than MSG_GET is treated as a set.
  const std::optional<std::string> saved = korvel::source::Received(fEntryPoints, data);
  if (!saved || !RestoreOptions(*saved, fOptions)) return Reply::Failure(TWCC_BADVALUE);
  return Reply::Success();
}

TW_SETUPMEMXFER OpenDevice::BufferSizes() const {
  // Not 0, because the sizes below are divided by it when no row length can be had.
  uint32_t row = 1;
  if (fImage) {
    row = fImage->RowBytes();
  } else if (SANE_Parameters p{};
             korvel::saneworker::GetParameters(fHandle->Get(), &p) == SANE_STATUS_GOOD) {
    const ShapeCheck shape = CheckParameters(p);
    if (shape.shape)
      row = shape.shape->frames == Frames::threePass ? shape.shape->packedBytes
                                                     : shape.shape->lineBytes;
  }
  TW_SETUPMEMXFER sizes;
  sizes.MinBufSize = row;
  // Rounded down to whole rows: rows of 300 bytes give 3495 * 300 = 1048500. A row longer than the
  // preferred size makes the quotient 0, and max then returns one row.
  sizes.Preferred = std::max(row, kPreferredBuffer / row * row);
  sizes.MaxBufSize = std::max(row, kLargestBuffer / row * row);
  return sizes;
}

std::optional<std::string> OpenDevice::FailureText() const {
  return korvel::saneworker::StoppedReason(fHandle->Get());
}

uint32_t OpenDevice::PageNumber() const { return static_cast<uint32_t>(fPagesEnded + 1); }

std::unique_ptr<korvel::source::Dialog> OpenDevice::OpenDialog(
    HWND parent, bool settingsOnly, korvel::source::DialogAnswer answer) {
  std::unique_ptr<SourceDialog> dialog = MakeSourceDialog(parent);
  dialog->Open(fDevice.productName, fOptions, settingsOnly,
               [answer = std::move(answer)](DialogAction action) {
                 // The kit's answer is true for cancel; ok and scan both arrive as false.
                 answer(action == DialogAction::cancel);
               });
  return dialog;
}

void OpenDevice::StartBatch() {
  fPagesEnded = 0;
  fStopFeeder = false;
  fImage.reset();
  fNextPage.reset();
  fDpiX = fScan.Resolution(Axis::horizontal).value_or(0);
  // A device without a vertical resolution gets the horizontal one; without either, both are 0.
  fDpiY = fScan.Resolution(Axis::vertical).value_or(fDpiX);
  fFeederBatch = fScan.FeederSelected();
}

// 0xFFFF is TWAIN's count for more images to come, number unknown.
uint16_t OpenDevice::PendingCount() const { return fFeederBatch ? 0xFFFF : 1; }

Reply OpenDevice::Refuse(SANE_Status status, const std::string& why) {
  Log(fDevice.productName + ": " + (why.empty() ? ReasonOf(status) : why));
  // A cancel is a return code of its own in TWAIN, not a failure with a condition code.
  if (status == SANE_STATUS_CANCELLED) return Reply::Code(TWRC_CANCEL);
  return Reply::Failure(ConditionOf(status, StatusContext::scan));
}

Reply OpenDevice::StartImage() {
  // Why a page started ahead failed comes out here, not in EndImage. Clearing fNextPage before the
  // check lets a further call start a new page instead of meeting the old failure again.
  PageStart start = fNextPage ? std::move(*fNextPage) : StartPage(fHandle->Get());
  fNextPage.reset();
  if (!start.shape) return Refuse(start.status, start.error);
  fImage =
      std::make_unique<ImageTransfer>(fEntryPoints, fHandle->Get(), *start.shape, fDpiX, fDpiY);
  return Reply::Success();
}

bool OpenDevice::EndImage() {
  // Read before the reset below destroys the transfer that knows it.
  const bool faulted = fImage && fImage->Faulted();
  if (fImage && !fImage->Finished()) {
    // An image ended early: the device stops the page.
    korvel::saneworker::Cancel(fHandle->Get());
  }
  fImage.reset();
  ++fPagesEnded;
  const int32_t count = fSettings.xferCount;
  // Decided before StartPage, so no sheet is drawn in that nobody will take: with xferCount 3, the
  // third call returns false.
  if (faulted || !fFeederBatch || fStopFeeder || (count > 0 && fPagesEnded >= count)) return false;
  fNextPage = StartPage(fHandle->Get());
  // An empty feeder is the normal end of a batch. Any other failed start still returns true, so
  // that the next StartImage can report it.
  if (fNextPage->status == SANE_STATUS_NO_DOCS) {
    Log(fDevice.productName + ": the feeder is empty");
    return false;
  }
  return true;
}

void OpenDevice::EndBatch() {
  // Needed even with no image under way, as a page started ahead may be running on the device.
  korvel::saneworker::Cancel(fHandle->Get());
  fImage.reset();
  fNextPage.reset();
}

}  // namespace ksane
