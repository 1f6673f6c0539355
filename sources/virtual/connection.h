// One application's connection to one device: TWAIN states 4 to 7, the
// triplets a source answers, and what each does in its states.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "sources/kit/entry_points.h"
#include "sources/kit/notices.h"
#include "sources/virtual/capabilities.h"
#include "sources/virtual/image_job.h"
#include "sources/virtual/source_dialog.h"
#include "win/types.h"

namespace vscan {

class Connection {
 public:
  // Entry points given by a TWAIN 2 manager carry the notices and the
  // memory; without them the source posts window messages.
  Connection(const twain::TW_IDENTITY& application, const twain::TW_IDENTITY& source,
             DeviceProfile profile, korvel::source::EntryPoints entryPoints);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int State() const { return fState; }
  // For a request the driver itself refuses, so DAT_STATUS tells why.
  void SetLastCondition(uint16_t cc) { fLastCondition = cc; }
  const DeviceProfile& Profile() const { return fProfile; }
  const twain::TW_IDENTITY& Identity() const { return fIdentity; }

  // A transfer announced through the manager's entry point begins with the
  // first request about it (the application took the notice by then), so
  // until then the source stays in state 5 as after a posted notice.
  void BeginAnnouncedBatch(uint32_t dg, uint16_t dat, uint16_t msg);
  // A triplet of this connection (not OPENDS or CLOSEDS). Throws when the
  // profile asks for a fault on this DAT.
  Reply Handle(uint32_t dg, uint16_t dat, uint16_t msg, void* data, JournalLine& line);

 private:
  using Handler = Reply (Connection::*)(uint16_t msg, void* data, JournalLine& line);
  struct Route;
  // The handler of a DAT this source answers, or null.
  static Handler HandlerOf(uint16_t dat);

  Reply Capability(uint16_t msg, void* data, JournalLine& line);
  Reply CustomData(uint16_t msg, void* data, JournalLine& line);
  Reply Event(uint16_t msg, void* data, JournalLine& line);
  Reply PendingTransfers(uint16_t msg, void* data, JournalLine& line);
  Reply SetupMemory(uint16_t msg, void* data, JournalLine& line);
  Reply SetupFile(uint16_t msg, void* data, JournalLine& line);
  Reply Status(uint16_t msg, void* data, JournalLine& line);
  Reply StatusUtf8(uint16_t msg, void* data, JournalLine& line);
  Reply UserInterface(uint16_t msg, void* data, JournalLine& line);
  Reply ImageInfo(uint16_t msg, void* data, JournalLine& line);
  Reply ImageLayout(uint16_t msg, void* data, JournalLine& line);
  Reply MemoryTransfer(uint16_t msg, void* data, JournalLine& line);
  Reply NativeTransfer(uint16_t msg, void* data, JournalLine& line);
  Reply FileTransfer(uint16_t msg, void* data, JournalLine& line);

  Reply Enable(const twain::TW_USERINTERFACE& ui, bool settingsOnly);
  void Disable();
  void OnUserAction(DialogAction action);
  void StartBatch();
  ImageJob& CurrentJob();
  // Ends the current image; the state follows the images left.
  void EndImage();
  void EndBatch();
  void AfterTransfer(const Reply& reply);

  const twain::TW_IDENTITY fIdentity;  // as completed at opening, the manager's Id
  const korvel::source::EntryPoints fEntryPoints;
  korvel::source::Notices fNotices;
  const DeviceProfile fProfile;
  Settings fSettings;
  Capabilities fCapabilities;
  std::string fCustomText;
  int fState = 4;
  uint16_t fLastCondition = 0;
  HWND fParent = nullptr;
  bool fShowUI = false;
  bool fSettingsOnly = false;
  std::unique_ptr<SourceDialog> fDialog;
  std::deque<PageRef> fBatch;
  int32_t fImageNumber = 0;
  std::unique_ptr<ImageJob> fJob;
};

}  // namespace vscan
