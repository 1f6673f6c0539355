// One application's open SANE device behind the kit's connection: the batch
// of pages, one sane_start per page, the next page started when the
// application ends an image, until the feeder runs empty.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sources/kit/device.h"
#include "sources/kit/entry_points.h"
#include "sources/kit/table_device.h"
#include "sources/sane/capability_rows.h"
#include "sources/sane/device_handle.h"
#include "sources/sane/dialog.h"
#include "sources/sane/identity.h"
#include "sources/sane/option_set.h"
#include "sources/sane/page_scan.h"
#include "sources/sane/scan_options.h"
#include "sources/sane/transfer.h"

namespace ksane {

class OpenDevice final : public korvel::source::TableDevice<SourceSettings> {
 public:
  OpenDevice(korvel::source::EntryPoints entryPoints, NamedDevice device,
             std::unique_ptr<DeviceHandle> handle);

  void OutOfMemory() override;

  // The whole setting state, every settable option by name.
  bool KeepsCustomData() const override { return true; }
  Reply CustomData(uint16_t msg, twain::TW_CUSTOMDSDATA& data,
                   korvel::source::RequestNotes& notes) override;
  twain::TW_SETUPMEMXFER BufferSizes() const override;

  uint32_t PageNumber() const override;
  // After the scanner driver stopped: that, and why.
  std::optional<std::string> FailureText() const override;

  std::unique_ptr<korvel::source::Dialog> OpenDialog(HWND parent, bool settingsOnly,
                                                     korvel::source::DialogAnswer answer) override;

  // Notes what the batch scans: backends refuse their options while they scan.
  void StartBatch() override;
  // A feeder's pages are known only as the device starts them.
  uint16_t PendingCount() const override;
  korvel::source::Image* ImageUnderWay() override { return fImage.get(); }
  // The page started ahead, or a new one.
  Reply StartImage() override;
  // Starts the next page if one follows.
  bool EndImage() override;
  void StopFeeder() override { fStopFeeder = true; }
  // Stops the device.
  void EndBatch() override;

 private:
  Reply Refuse(SANE_Status status, const std::string& why);

  const korvel::source::EntryPoints fEntryPoints;
  NamedDevice fDevice;
  std::unique_ptr<DeviceHandle> fHandle;
  OptionSet fOptions;
  ScanOptions fScan;
  SourceSettings fSettings;
  korvel::source::CapabilityTable<SourceSettings> fCapabilities;
  // The batch: pages ended so far, the image under way, the page started
  // ahead when the application ended the last image.
  int32_t fPagesEnded = 0;
  double fDpiX = 0;
  double fDpiY = 0;
  bool fFeederBatch = false;
  bool fStopFeeder = false;
  std::unique_ptr<ImageTransfer> fImage;
  std::optional<PageStart> fNextPage;
};

}  // namespace ksane
