// What the kit asks of a driver: its devices, and for one application's
// open device the settings, the pages and the images behind the triplets.
// The kit speaks the protocol (states, triplets, notices, the file setup,
// the transfers' bookkeeping); a driver only scans.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sources/kit/container.h"
#include "sources/kit/entry_points.h"
#include "sources/kit/notes.h"
#include "sources/kit/reply.h"
#include "twain/protocol/twain_protocol.h"
#include "win/types.h"

namespace korvel::source {

// One image of a batch, from its description to the end of its transfer.
class Image {
 public:
  virtual ~Image() = default;
  // ImageLength -1 while the length is not known.
  virtual void Describe(twain::TW_IMAGEINFO& info) const = 0;
  // TWRC_SUCCESS, TWRC_XFERDONE with the last strip, TWRC_CANCEL or TWRC_FAILURE.
  virtual Reply NextStrip(twain::TW_IMAGEMEMXFER& xfer, RequestNotes& notes) = 0;
  // A packed DIB in a new block of the application's memory.
  virtual Reply Native(twain::TW_HANDLE& handle) = 0;
  virtual Reply File(const std::string& path, uint16_t format) = 0;
  virtual bool Finished() const = 0;
  // Rows sent so far of the image's rows (-1: not known), for the
  // indicators of the transfer.
  virtual int32_t RowsSent() const = 0;
  virtual int32_t Lines() const = 0;
};

// The device's own dialog, opened at enabling.
class Dialog {
 public:
  virtual ~Dialog() = default;
  // Rows received of the image's rows (-1: not known), after each transfer
  // request; a dialog that shows no progress ignores it.
  virtual void Progress(int32_t rows, int32_t total) { (void)rows, (void)total; }
  // The transfers that the last Scan started are over.
  virtual void TransfersEnded() = 0;
};

// Scan (or OK in settings-only mode) or Cancel, pressed in the dialog.
using DialogAnswer = std::function<void(bool cancelled)>;

// The file of a file transfer.
struct FileSetup {
  std::string name;
  uint16_t format = twain::TWFF_BMP;
};

// One application's open device.
class Device {
 public:
  virtual ~Device() = default;

  // Before each request of the connection: a driver that is told to fault
  // on it throws here.
  virtual void BeforeRequest(uint16_t dat) { (void)dat; }
  // Logs a request that ran out of memory.
  virtual void OutOfMemory() {}

  virtual Reply Capability(uint16_t msg, twain::TW_CAPABILITY& capability, RequestNotes& notes) = 0;
  // DAT_CUSTOMDSDATA; a device that keeps none does not answer it.
  virtual bool KeepsCustomData() const { return false; }
  virtual Reply CustomData(uint16_t msg, twain::TW_CUSTOMDSDATA& data, RequestNotes& notes) {
    (void)msg, (void)data, (void)notes;
    return Reply::Failure(twain::TWCC_BADPROTOCOL);
  }
  virtual twain::TW_SETUPMEMXFER BufferSizes() const = 0;

  virtual FileSetup File() const = 0;
  virtual FileSetup DefaultFile() const = 0;
  // False when the device writes no such file.
  virtual bool TakeFile(const FileSetup& file) = 0;

  // The frame of the image layout in the unit of ICAP_UNITS: as set now, or
  // as a reset sets it; nothing when the device tells none.
  virtual std::optional<FrameValue> Frame(bool initial) const = 0;
  // Success, TWRC_CHECKSTATUS when the device changed it, or a failure.
  virtual Reply SetFrame(const FrameValue& frame) = 0;
  virtual void ResetFrame() = 0;
  // The page of the batch, from 1.
  virtual uint32_t PageNumber() const = 0;

  // Why the device failed, when it knows more than the condition code says:
  // the text of DAT_STATUSUTF8 after a failure.
  virtual std::optional<std::string> FailureText() const { return std::nullopt; }

  // Before enabling without the dialog: a failure refuses the enabling, and
  // a device whose dialog cannot be left out sets `show` and answers
  // TWRC_CHECKSTATUS.
  virtual Reply Enabling(bool& show) {
    (void)show;
    return Reply::Success();
  }
  // Something to scan: false when the feeder is selected and empty.
  virtual bool HasPages() const { return true; }
  virtual std::unique_ptr<Dialog> OpenDialog(HWND parent, bool settingsOnly,
                                             DialogAnswer answer) = 0;

  // The batch that MSG_XFERREADY announced.
  virtual void StartBatch() = 0;
  // The images still pending, in state 6 and 7.
  virtual uint16_t PendingCount() const = 0;
  // The image under way, or null before its first request.
  virtual Image* ImageUnderWay() = 0;
  // Starts the next image; a failure when the device does not.
  virtual Reply StartImage() = 0;
  // Ends the image under way: true when another image follows.
  virtual bool EndImage() = 0;
  // No further sheet is fed after the image under way.
  virtual void StopFeeder() = 0;
  // The batch is over or given up; the device stops.
  virtual void EndBatch() = 0;
};

// A driver's list of devices, each announced as one source.
class Driver {
 public:
  virtual ~Driver() = default;

  // The devices' identities (the manager keeps the Id it assigns); `fresh`
  // for DAT_IDENTITY/MSG_GETFIRST, else the list as the driver knows it.
  virtual std::vector<twain::TW_IDENTITY> Devices(bool fresh) = 0;
  // Opens the device `source` names, completing its identity; a failure when
  // there is none or it does not open.
  virtual Reply Open(twain::TW_IDENTITY& source, const EntryPoints& entryPoints,
                     std::unique_ptr<Device>& device) = 0;

  // The name of the driver's registered window message.
  virtual const char* NoticeName() const = 0;
  // What a request carried and answered, when the driver keeps a journal.
  virtual std::unique_ptr<RequestNotes> NotesFor(uint32_t dg, uint16_t dat, uint16_t msg) {
    (void)dg, (void)dat, (void)msg;
    return nullptr;
  }
  // Listing or opening ran out of memory.
  virtual void OutOfMemory() {}
};

// The identities of a driver's devices, as `describe` fills each.
template <class Devices, class Describe>
std::vector<twain::TW_IDENTITY> IdentitiesOf(const Devices& devices, Describe describe) {
  std::vector<twain::TW_IDENTITY> identities;
  for (const auto& device : devices) {
    twain::TW_IDENTITY identity{};
    describe(device, identity);
    identities.push_back(identity);
  }
  return identities;
}

}  // namespace korvel::source
