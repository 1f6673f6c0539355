/*
 * Carries one open device through the TWAIN states 4 to 7, answering the triplets an application
 * sends. Handle checks each request against fState, runs the handler found by data type and keeps
 * the condition for a later DAT_STATUS. Enabling moves to state 5, a transfer notice opens a batch
 * in state 6, and a transfer moves to 7. MSG_ENDXFER then goes back to 6 for a next page or to 5
 * when the batch is over. Pages are started when first needed, through CurrentImage, or ahead of
 * time by EndImage so the pending count can be told.
 */
#include "sources/sane/connection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "sources/kit/file_formats.h"
#include "sources/kit/posix_path.h"
#include "sources/kit/status_utf8.h"
#include "sources/kit/triplet_states.h"
#include "sources/sane/image_files.h"
#include "sources/sane/sane_client.h"
#include "sources/sane/sane_log.h"
#include "sources/sane/status_map.h"

namespace ksane {
namespace {

using namespace twain;

// The buffer the source prefers: whole rows, about this many bytes.
constexpr uint32_t kPreferredBuffer = 1 << 20;
// An upper bound on one strip, 64 MiB, before it is cut to whole rows.
constexpr uint32_t kLargestBuffer = 64u << 20;
constexpr const char* kDefaultFileName = "korvel_sane.bmp";

// The number is scaled to 16.16 first and split afterwards, so that negative values come out
// right: -0.5 becomes -32768, which splits into Whole -1 and Frac 32768, and FromFix32 adds them
// up to -0.5 again.
TW_FIX32 ToFix32(double value) {
  const auto raw = static_cast<int32_t>(std::lround(value * 65536.0));
  return TW_FIX32{static_cast<TW_INT16>(raw >> 16), static_cast<TW_UINT16>(raw & 0xFFFF)};
}

double FromFix32(const TW_FIX32& f) { return f.Whole + f.Frac / 65536.0; }

}  // namespace

// Routing goes by data type alone; which messages reach a handler is settled by the state table in
// Refusal.
struct Connection::Route {
  uint16_t dat;
  Handler handler;
};

Connection::Handler Connection::HandlerOf(uint16_t dat) {
  static const std::array<Route, 14> kRoutes{{
      {DAT_CAPABILITY, &Connection::Capability},
      {DAT_EVENT, &Connection::Event},
      {DAT_PENDINGXFERS, &Connection::PendingTransfers},
      {DAT_SETUPMEMXFER, &Connection::SetupMemory},
      {DAT_SETUPFILEXFER, &Connection::SetupFile},
      {DAT_STATUS, &Connection::Status},
      {DAT_STATUSUTF8, &Connection::StatusUtf8},
      {DAT_USERINTERFACE, &Connection::UserInterface},
      {DAT_IMAGEINFO, &Connection::ImageInfo},
      {DAT_IMAGELAYOUT, &Connection::ImageLayout},
      {DAT_IMAGEMEMXFER, &Connection::MemoryTransfer},
      {DAT_IMAGENATIVEXFER, &Connection::NativeTransfer},
      {DAT_IMAGEFILEXFER, &Connection::FileTransfer},
  }};
  for (const Route& route : kRoutes) {
    if (route.dat == dat) return route.handler;
  }
  // Null makes Refusal answer TWCC_BADPROTOCOL, so Handle does not call through it.
  return nullptr;
}

// fOptions is built from the open handle, fScan from the options and fCapabilities from the scan.
// Members are built in the order of their declaration, so that order has to match this chain.
Connection::Connection(const TW_IDENTITY& application, const TW_IDENTITY& source,
                       NamedDevice device, std::unique_ptr<DeviceHandle> handle,
                       korvel::source::EntryPoints entryPoints)
    : fEntryPoints(entryPoints),
      fNotices("KorvelSaneSource", fEntryPoints, application, source),
      fDevice(std::move(device)),
      fHandle(std::move(handle)),
      fOptions(fHandle->Get()),
      fScan(fOptions, fHandle->Get()),
      fCapabilities(fEntryPoints, fScan),
      fFileName(kDefaultFileName) {}

// Stops a scan still running while the handle is open, since the members are destroyed only after
// this body.
Connection::~Connection() { Disable(); }

// For an application that got the notice through the manager and so never had Event start the
// batch. It has to run before Handle sees the same triplet: DAT_IMAGEINFO is refused in state 5
// but taken once StartBatch has set 6. The announcement is taken last, so an unrelated request
// does not use it up.
void Connection::BeginAnnouncedBatch(uint32_t dg, uint16_t dat, uint16_t msg) {
  if (fState == 5 && korvel::source::AboutTheTransfer(dg, dat, msg) &&
      fNotices.TakeAnnouncement()) {
    StartBatch();
  }
}

Reply Connection::Handle(uint32_t dg, uint16_t dat, uint16_t msg, void* data) {
  Reply reply;
  const Handler handler = HandlerOf(dat);
  if (const auto refusal =
          korvel::source::Refusal(handler != nullptr, dg, dat, msg, fState, data)) {
    reply = *refusal;
  } else {
    try {
      reply = (this->*handler)(msg, data);
    } catch (const std::bad_alloc&) {
      Log("out of memory for " + fDevice.productName);
      reply = Reply::Failure(TWCC_LOWMEMORY);
    }
  }
  // The status requests leave the stored condition alone, as they are the ones that read it.
  if (dat != DAT_STATUS && dat != DAT_STATUSUTF8) {
    fLastCondition = reply.cc;
    if (reply.cc == TWCC_SUCCESS) fLastReason.clear();
  }
  return reply;
}

Reply Connection::Capability(uint16_t msg, void* data) {
  auto& capability = *static_cast<TW_CAPABILITY*>(data);
  switch (msg) {
    case MSG_SET:
      return fCapabilities.Set(capability);
    case MSG_RESET:
      return fCapabilities.Reset(capability);
    // The state table lets only the reading messages through besides MSG_SET and MSG_RESET, and
    // Get tells them apart.
    default:
      return fCapabilities.Get(msg, capability);
  }
}

Reply Connection::Event(uint16_t, void* data) {
  auto& event = *static_cast<TW_EVENT*>(data);
  event.TWMessage = MSG_NULL;
  const std::optional<uint16_t> notice = fNotices.Claim(event);
  if (!notice) return Reply::Code(TWRC_NOTDSEVENT);
  if (*notice != MSG_XFERREADY) {
    event.TWMessage = *notice;
  } else if (fState == 5) {
    // The batch starts before the application sees the notice, so its next request already finds
    // state 6. In any other state the event is still claimed but carries MSG_NULL, so a late
    // notice cannot restart a running batch.
    StartBatch();
    event.TWMessage = MSG_XFERREADY;
  }
  return Reply::Code(TWRC_DSEVENT);
}

void Connection::StartBatch() {
  // Drops the announcement of this same notice; left in place, it could start a second batch
  // through BeginAnnouncedBatch.
  fNotices.TakeAnnouncement();
  fPagesEnded = 0;
  fStopFeeder = false;
  fImage.reset();
  fNextPage.reset();
  // Read now: backends refuse their options while they scan.
  fDpiX = fScan.Resolution(Axis::horizontal).value_or(0);
  // Without a vertical resolution the horizontal one serves for both: 300 alone gives 300 by 300.
  fDpiY = fScan.Resolution(Axis::vertical).value_or(fDpiX);
  fFeederBatch = fScan.FeederSelected();
  fState = 6;
}

uint16_t Connection::PendingCount() const {
  if (fState < 6) return 0;
  // A feeder's pages are known only as the device starts them.
  return fFeederBatch ? 0xFFFF : 1;
}

Reply Connection::PendingTransfers(uint16_t msg, void* data) {
  auto& pending = *static_cast<TW_PENDINGXFERS*>(data);
  switch (msg) {
    case MSG_ENDXFER:
      EndImage();
      break;
    case MSG_RESET:
      EndBatch();
      break;
    case MSG_STOPFEEDER:
      // Only noted here: the page under way is finished normally, and EndImage then starts no
      // other.
      fStopFeeder = true;
      break;
    default:
      break;
  }
  // Counted after the message took effect, since ending an image may end the batch.
  pending.Count = PendingCount();
  pending.EOJ = 0;
  return Reply::Success();
}

Reply Connection::SetupMemory(uint16_t, void* data) {
  auto& sizes = *static_cast<TW_SETUPMEMXFER*>(data);
  // Starting from 1 keeps the divisions below defined when the device gives no usable parameters.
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
  sizes.MinBufSize = row;
  // Both sizes are cut to whole rows: for 2550 bytes a row, 411 rows or 1048050 bytes are
  // preferred. A row longer than the limit makes the division 0, and max then keeps room for one
  // row.
  sizes.Preferred = std::max(row, kPreferredBuffer / row * row);
  sizes.MaxBufSize = std::max(row, kLargestBuffer / row * row);
  return Reply::Success();
}

Reply Connection::SetupFile(uint16_t msg, void* data) {
  auto& setup = *static_cast<TW_SETUPFILEXFER*>(data);
  if (msg == MSG_SET) {
    // A length equal to the field's size means the name has no terminator, and it is refused like
    // an empty one.
    const size_t length = strnlen(setup.FileName, sizeof setup.FileName);
    if (length == 0 || length == sizeof setup.FileName ||
        !korvel::source::IsFileFormat(setup.Format)) {
      return Reply::Failure(TWCC_BADVALUE);
    }
    fFileName.assign(setup.FileName, length);
    fCapabilities.SetFileFormat(setup.Format);
    return Reply::Success();
  }
  // A reset goes on to the answer below, so the application gets the restored name and format
  // back.
  if (msg == MSG_RESET) {
    fFileName = kDefaultFileName;
    fCapabilities.SetFileFormat(korvel::source::kDefaultFileFormat);
  }
  const bool fallback = msg == MSG_GETDEFAULT;
  const std::string name = fallback ? kDefaultFileName : fFileName;
  std::memset(setup.FileName, 0, sizeof setup.FileName);
  // One byte less than the field is copied, so the zeroed last byte always ends the name.
  std::memcpy(setup.FileName, name.data(), std::min(name.size(), sizeof setup.FileName - 1));
  setup.Format = fallback ? korvel::source::kDefaultFileFormat : fCapabilities.FileFormat();
  setup.VRefNum = 0;
  return Reply::Success();
}

Reply Connection::Status(uint16_t, void* data) {
  auto& status = *static_cast<TW_STATUS*>(data);
  status.ConditionCode = fLastCondition;
  status.Data = 0;
  // Reading the condition clears it: a second DAT_STATUS in a row answers TWCC_SUCCESS.
  fLastCondition = TWCC_SUCCESS;
  return Reply::Success();
}

// A failure after the scanner driver stopped is told as that, with why.
Reply Connection::StatusUtf8(uint16_t, void* data) {
  auto& record = *static_cast<TW_STATUSUTF8*>(data);
  uint16_t condition = TWCC_SUCCESS;
  const auto stopped = korvel::saneworker::StoppedReason(fHandle->Get());
  const uint16_t rc =
      stopped && record.Status.ConditionCode != TWCC_SUCCESS
          ? korvel::source::AnswerStatusUtf8(fEntryPoints, record, condition, *stopped)
          : korvel::source::AnswerStatusUtf8(fEntryPoints, record, condition);
  return {rc, condition};
}

Reply Connection::UserInterface(uint16_t msg, void* data) {
  const auto& ui = *static_cast<const TW_USERINTERFACE*>(data);
  if (msg == MSG_DISABLEDS) {
    Disable();
    return Reply::Success();
  }
  return Enable(ui, msg == MSG_ENABLEDSUIONLY);
}

Reply Connection::Enable(const TW_USERINTERFACE& ui, bool settingsOnly) {
  fParent = static_cast<HWND>(ui.hParent);
  fNotices.Enable(fParent);
  fShowUI = settingsOnly || ui.ShowUI != 0;
  fSettingsOnly = settingsOnly;
  // Set before the dialog opens or the notice goes out, because OnUserAction ignores actions
  // outside state 5.
  fState = 5;
  if (fShowUI) {
    fDialog = MakeSourceDialog(fParent);
    fDialog->Open(fDevice.productName, fOptions, settingsOnly,
                  [this](DialogAction action) { OnUserAction(action); });
  } else {
    fNotices.Send(MSG_XFERREADY);
  }
  return Reply::Success();
}

// Works from any state, as the destructor calls it too; the device is cancelled only when a batch
// is open.
void Connection::Disable() {
  if (fState >= 6) korvel::saneworker::Cancel(fHandle->Get());
  fDialog.reset();
  fImage.reset();
  fNextPage.reset();
  fNotices.Disable();
  fShowUI = false;
  fState = 4;
}

void Connection::OnUserAction(DialogAction action) {
  // During a batch the dialog's buttons announce nothing, so a second click on scan cannot start
  // another one.
  if (fState != 5) return;
  if (action == DialogAction::cancel) {
    fNotices.Send(MSG_CLOSEDSREQ);
  } else if (fSettingsOnly) {
    fNotices.Send(MSG_CLOSEDSOK);
  } else {
    fNotices.Send(MSG_XFERREADY);
  }
}

Reply Connection::Refuse(SANE_Status status, const std::string& why) {
  fLastReason = why.empty() ? ReasonOf(status) : why;
  Log(fDevice.productName + ": " + fLastReason);
  // A cancel is a return code of its own in TWAIN, not a failure with a condition.
  if (status == SANE_STATUS_CANCELLED) return Reply::Code(TWRC_CANCEL);
  return Reply::Failure(ConditionOf(status, StatusContext::scan));
}

// Makes sure a page is started and hands out its transfer; later calls for the same page get the
// same object. On failure `image` stays as the caller set it, which is why callers pass null and
// test for it. A start that failed in EndImage is reported here, on the next request.
Reply Connection::CurrentImage(ImageTransfer*& image) {
  if (!fImage) {
    PageStart start = fNextPage ? std::move(*fNextPage) : StartPage(fHandle->Get());
    fNextPage.reset();
    if (!start.shape) return Refuse(start.status, start.error);
    fImage =
        std::make_unique<ImageTransfer>(fEntryPoints, fHandle->Get(), *start.shape, fDpiX, fDpiY);
  }
  image = fImage.get();
  return Reply::Success();
}

void Connection::EndImage() {
  // Read before fImage is dropped below, as the decision to go on depends on it.
  const bool faulted = fImage && fImage->Faulted();
  if (fImage && !fImage->Finished()) {
    // An image ended early: the device stops the page.
    korvel::saneworker::Cancel(fHandle->Get());
  }
  fImage.reset();
  ++fPagesEnded;
  const int32_t count = fCapabilities.TransferCount();
  // A count of 3 ends the batch with the third page; -1, the initial setting, puts no limit on it.
  if (faulted || !fFeederBatch || fStopFeeder || (count > 0 && fPagesEnded >= count)) {
    EndBatch();
    return;
  }
  // Started now rather than on the next request, since only the device can tell whether paper is
  // left. An empty feeder ends the batch here and the application reads a count of 0. Other
  // failures stay in fNextPage for CurrentImage.
  fNextPage = StartPage(fHandle->Get());
  if (fNextPage->status == SANE_STATUS_NO_DOCS) {
    Log(fDevice.productName + ": the feeder is empty");
    EndBatch();
    return;
  }
  fState = 6;
}

void Connection::EndBatch() {
  // SANE wants a cancel after the last page too, not only after one that was broken off.
  korvel::saneworker::Cancel(fHandle->Get());
  fImage.reset();
  fNextPage.reset();
  fState = 5;
  if (fShowUI && fDialog) fDialog->TransfersEnded();
}

Reply Connection::ImageInfo(uint16_t, void* data) {
  ImageTransfer* image = nullptr;
  const Reply started = CurrentImage(image);
  if (image == nullptr) return started;
  image->Describe(*static_cast<TW_IMAGEINFO*>(data));
  return Reply::Success();
}

Reply Connection::ImageLayout(uint16_t msg, void* data) {
  auto& layout = *static_cast<TW_IMAGELAYOUT*>(data);
  Reply reply = Reply::Success();
  if (msg == MSG_SET) {
    const TW_FRAME& f = layout.Frame;
    reply = fCapabilities.SetFrameInUnits(korvel::source::FrameValue{
        FromFix32(f.Left), FromFix32(f.Top), FromFix32(f.Right), FromFix32(f.Bottom)});
    // Only a failure stops here. Any other outcome goes on, and the answer then carries the frame
    // the device holds.
    if (reply.rc == TWRC_FAILURE) return reply;
  } else if (msg == MSG_RESET && fCapabilities.DefaultFrame()) {
    fScan.SetFrame(*fCapabilities.DefaultFrame());
  }
  const auto shown = fCapabilities.FrameInUnits(msg == MSG_GETDEFAULT ? fCapabilities.DefaultFrame()
                                                                      : fScan.CurrentFrame());
  if (!shown) return Reply::Failure(TWCC_BADPROTOCOL);
  layout.Frame = TW_FRAME{ToFix32(shown->left), ToFix32(shown->top), ToFix32(shown->right),
                          ToFix32(shown->bottom)};
  layout.DocumentNumber = 1;
  layout.PageNumber = static_cast<TW_UINT32>(fPagesEnded + 1);
  layout.FrameNumber = 1;
  return reply;
}

// A cancelled transfer counts as state 7 too, so the application still has to send MSG_ENDXFER. A
// paper jam goes back to state 6, and other failures leave the state as it was.
void Connection::AfterTransfer(const Reply& reply) {
  if (reply.rc != TWRC_FAILURE) {
    fState = 7;
  } else if (reply.cc == TWCC_PAPERJAM) {
    fState = 6;
  }
  if (fDialog && fImage) fDialog->Progress(fImage->RowsSent(), fImage->Lines());
}

Reply Connection::MemoryTransfer(uint16_t, void* data) {
  // Once the last strip is out, MSG_ENDXFER must come first; without this check a request with no
  // image left would start a new page.
  if (fState == 7 && (!fImage || fImage->Finished())) return Reply::Failure(TWCC_SEQERROR);
  ImageTransfer* image = nullptr;
  const Reply started = CurrentImage(image);
  if (image == nullptr) return started;
  const Reply reply = image->NextStrip(*static_cast<TW_IMAGEMEMXFER*>(data));
  AfterTransfer(reply);
  return reply;
}

// Taken in state 6 only, so unlike the memory transfer it needs no check for a finished image.
Reply Connection::NativeTransfer(uint16_t, void* data) {
  ImageTransfer* image = nullptr;
  const Reply started = CurrentImage(image);
  if (image == nullptr) return started;
  const Reply reply = image->Native(*static_cast<TW_HANDLE*>(data));
  AfterTransfer(reply);
  return reply;
}

Reply Connection::FileTransfer(uint16_t, void*) {
  ImageTransfer* image = nullptr;
  const Reply started = CurrentImage(image);
  if (image == nullptr) return started;
  // Name and format come from DAT_SETUPFILEXFER or their defaults; the request's own data may be
  // null and is not read.
  const Reply reply = image->File(korvel::source::PosixPath(fFileName), fCapabilities.FileFormat());
  AfterTransfer(reply);
  return reply;
}

}  // namespace ksane
