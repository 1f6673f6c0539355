// One application's connection to one open device: TWAIN states 4 to 7, the
// triplets a source answers and what each does in its states, over the
// device a driver gives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sources/kit/device.h"
#include "sources/kit/entry_points.h"
#include "sources/kit/indicators.h"
#include "sources/kit/notices.h"
#include "twain/protocol/twain_protocol.h"
#include "win/types.h"

namespace korvel::source {

class Connection {
 public:
  // Entry points given by a TWAIN 2 manager carry the notices and the
  // memory; without them the source posts window messages. `source` is the
  // identity as completed at opening, with the manager's Id.
  Connection(const char* noticeName, const twain::TW_IDENTITY& application,
             const twain::TW_IDENTITY& source, EntryPoints entryPoints,
             std::unique_ptr<Device> device);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int State() const { return fState; }
  const twain::TW_IDENTITY& Identity() const { return fIdentity; }
  // For a request the library itself refuses, so DAT_STATUS tells why.
  void SetLastCondition(uint16_t cc) { fLastCondition = cc; }

  // A transfer announced through the manager's entry point begins with the
  // first request about it (the application took the notice by then), so
  // until then the source stays in state 5 as after a posted notice.
  void BeginAnnouncedBatch(uint32_t dg, uint16_t dat, uint16_t msg);
  // A triplet of this connection (not OPENDS or CLOSEDS).
  Reply Handle(uint32_t dg, uint16_t dat, uint16_t msg, void* data, RequestNotes& notes);

 private:
  using Handler = Reply (Connection::*)(uint16_t msg, void* data, RequestNotes& notes);
  struct Route;
  // The handler of a DAT this source answers, or null.
  Handler HandlerOf(uint16_t dat) const;

  Reply Capability(uint16_t msg, void* data, RequestNotes& notes);
  Reply CustomData(uint16_t msg, void* data, RequestNotes& notes);
  Reply Event(uint16_t msg, void* data, RequestNotes& notes);
  Reply PendingTransfers(uint16_t msg, void* data, RequestNotes& notes);
  Reply SetupMemory(uint16_t msg, void* data, RequestNotes& notes);
  Reply SetupFile(uint16_t msg, void* data, RequestNotes& notes);
  Reply Status(uint16_t msg, void* data, RequestNotes& notes);
  Reply StatusUtf8(uint16_t msg, void* data, RequestNotes& notes);
  Reply UserInterface(uint16_t msg, void* data, RequestNotes& notes);
  Reply ImageInfo(uint16_t msg, void* data, RequestNotes& notes);
  Reply ImageLayout(uint16_t msg, void* data, RequestNotes& notes);
  Reply MemoryTransfer(uint16_t msg, void* data, RequestNotes& notes);
  Reply NativeTransfer(uint16_t msg, void* data, RequestNotes& notes);
  Reply FileTransfer(uint16_t msg, void* data, RequestNotes& notes);

  Reply Enable(const twain::TW_USERINTERFACE& ui, bool settingsOnly);
  void Disable();
  void OnUserAction(bool cancelled);
  void StartBatch();
  // The image under way, started now when it was not; a failure when the
  // device does not start it.
  Reply CurrentImage(Image*& image);
  // Ends the current image; the state follows the images left.
  void EndImage();
  void EndBatch();
  void AfterTransfer(const Reply& reply);
  // One request of an image's transfer, watched by the indicators: the user's
  // Cancel ends it as TWRC_CANCEL, a failure the user can act on is told.
  template <class Request>
  Reply Transfer(Request request);
  // The device's boolean capability as it stands now.
  std::optional<bool> Setting(uint16_t cap) const;
  bool IndicatorsOn() const;
  std::string ProductName() const;
  void TellFailure(const Reply& reply);

  const twain::TW_IDENTITY fIdentity;
  const EntryPoints fEntryPoints;
  Notices fNotices;
  const std::unique_ptr<Device> fDevice;
  int fState = 4;
  uint16_t fLastCondition = 0;
  bool fShowUI = false;
  bool fSettingsOnly = false;
  std::unique_ptr<Dialog> fDialog;
  HWND fParent = nullptr;
  // While a batch runs with CAP_INDICATORS true in a GUI application.
  std::unique_ptr<Indicators> fIndicators;
};

}  // namespace korvel::source
