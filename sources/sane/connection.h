// One application's connection to one SANE device: TWAIN states 4 to 7, the
// triplets a source answers, and the batch of pages: one sane_start per
// page, the next page started when the application ends an image, until the
// feeder runs empty.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sources/kit/entry_points.h"
#include "sources/kit/notices.h"
#include "sources/sane/capabilities.h"
#include "sources/sane/device_handle.h"
#include "sources/sane/dialog.h"
#include "sources/sane/identity.h"
#include "sources/sane/option_set.h"
#include "sources/sane/page_scan.h"
#include "sources/sane/scan_options.h"
#include "sources/sane/transfer.h"
#include "win/types.h"

namespace ksane {

class Connection {
 public:
  // Entry points given by a TWAIN 2 manager carry the notices and the
  // memory; without them the source posts window messages.
  Connection(const twain::TW_IDENTITY& application, const twain::TW_IDENTITY& source,
             NamedDevice device, std::unique_ptr<DeviceHandle> handle,
             korvel::source::EntryPoints entryPoints);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int State() const { return fState; }
  void Describe(twain::TW_IDENTITY& identity) const { DescribeDevice(fDevice, identity); }
  // For a request the driver itself refuses, so DAT_STATUS tells why.
  void SetLastCondition(uint16_t cc) { fLastCondition = cc; }

  // A transfer announced through the manager's entry point begins with the
  // first request about it (the application took the notice by then), so
  // until then the source stays in state 5 as after a posted notice.
  void BeginAnnouncedBatch(uint32_t dg, uint16_t dat, uint16_t msg);
  // A triplet of this connection (not OPENDS or CLOSEDS).
  Reply Handle(uint32_t dg, uint16_t dat, uint16_t msg, void* data);

 private:
  using Handler = Reply (Connection::*)(uint16_t msg, void* data);
  struct Route;
  // The handler of a DAT this source answers, or null.
  static Handler HandlerOf(uint16_t dat);

  Reply Capability(uint16_t msg, void* data);
  Reply Event(uint16_t msg, void* data);
  Reply PendingTransfers(uint16_t msg, void* data);
  Reply SetupMemory(uint16_t msg, void* data);
  Reply SetupFile(uint16_t msg, void* data);
  Reply Status(uint16_t msg, void* data);
  Reply StatusUtf8(uint16_t msg, void* data);
  Reply UserInterface(uint16_t msg, void* data);
  Reply ImageInfo(uint16_t msg, void* data);
  Reply ImageLayout(uint16_t msg, void* data);
  Reply MemoryTransfer(uint16_t msg, void* data);
  Reply NativeTransfer(uint16_t msg, void* data);
  Reply FileTransfer(uint16_t msg, void* data);

  Reply Enable(const twain::TW_USERINTERFACE& ui, bool settingsOnly);
  void Disable();
  void OnUserAction(DialogAction action);
  // Takes MSG_XFERREADY: the batch's first page starts with the first
  // transfer request.
  void StartBatch();
  // The image under way, its page started now when it was not; a failure
  // when the device does not start it.
  Reply CurrentImage(ImageTransfer*& image);
  // Ends the current image and starts the next page if one follows.
  void EndImage();
  // Stops the device and goes back to state 5.
  void EndBatch();
  void AfterTransfer(const Reply& reply);
  Reply Refuse(SANE_Status status, const std::string& why);
  uint16_t PendingCount() const;

  const korvel::source::EntryPoints fEntryPoints;
  korvel::source::Notices fNotices;
  NamedDevice fDevice;
  std::unique_ptr<DeviceHandle> fHandle;
  OptionSet fOptions;
  ScanOptions fScan;
  Capabilities fCapabilities;
  int fState = 4;
  uint16_t fLastCondition = 0;
  std::string fLastReason;
  HWND fParent = nullptr;
  bool fShowUI = false;
  bool fSettingsOnly = false;
  std::unique_ptr<SourceDialog> fDialog;
  std::string fFileName;
  // The batch: pages ended so far, the image under way, the page started
  // ahead when the application ended the last image.
  int32_t fPagesEnded = 0;
  // Noted as the batch starts: backends refuse their options while they scan.
  double fDpiX = 0;
  double fDpiY = 0;
  bool fFeederBatch = false;
  bool fStopFeeder = false;
  std::unique_ptr<ImageTransfer> fImage;
  std::optional<PageStart> fNextPage;
};

}  // namespace ksane
