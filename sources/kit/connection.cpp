/*
 * Carries the TWAIN triplets of one connection to its Device and keeps the state number that
 * decides which of them are allowed. Handle asks Refusal first, then calls the handler the route
 * table gives for the DAT, and keeps the condition code for a later DAT_STATUS. Enabling raises
 * the state from 4 to 5, StartBatch to 6 and a transfer to 7; ending an image leads back to 6 or,
 * through EndBatch, to 5, and Disable returns to 4 from anywhere. The three image transfers share
 * Transfer, which starts an image when none is under way and reports to the dialog and the
 * indicators.
 */
#include "sources/kit/connection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "sources/kit/container.h"
#include "sources/kit/names.h"
#include "sources/kit/posix_path.h"
#include "sources/kit/status_utf8.h"
#include "sources/kit/triplet_states.h"
#include "win/message.h"

namespace korvel::source {
namespace {

using namespace twain;

// 32 characters hold a 64-bit pointer in hex: 16 digits, a prefix and the terminator.
std::string HandleText(const void* handle) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", handle);
  return text;
}

std::string FrameText(const TW_FRAME& f) {
  return Fix32Text(f.Left) + ',' + Fix32Text(f.Top) + ',' + Fix32Text(f.Right) + ',' +
         Fix32Text(f.Bottom);
}

// Cuts the text to N - 1 characters, so the field always ends in a zero: with N = 4, "abcdef" is
// stored as "abc". Clearing the whole field first leaves no old bytes behind a shorter text.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

struct Connection::Route {
  uint16_t dat;
  Handler handler;
};

Connection::Handler Connection::HandlerOf(uint16_t dat) const {
  // Raise the count together with the rows: one row too many does not compile, while a count too
  // large leaves rows with DAT 0 and a null handler.
  static const std::array<Route, 14> kRoutes{{
      {DAT_CAPABILITY, &Connection::Capability},
      {DAT_CUSTOMDSDATA, &Connection::CustomData},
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
  // Without custom data the DAT counts as one this source does not answer, so Refusal deals with
  // it and the handler is not reached.
  if (dat == DAT_CUSTOMDSDATA && !fDevice->KeepsCustomData()) return nullptr;
  for (const Route& route : kRoutes) {
    if (route.dat == dat) return route.handler;
  }
  return nullptr;
}

Connection::Connection(const char* noticeName, const TW_IDENTITY& application,
                       const TW_IDENTITY& source, EntryPoints entryPoints,
                       std::unique_ptr<Device> device)
    : fIdentity(source),
      fEntryPoints(entryPoints),
      fNotices(noticeName, fEntryPoints, application, source),
      fDevice(std::move(device)) {}

// Ends a batch still running in state 6 or 7 while the device is still there to be told.
Connection::~Connection() { Disable(); }

void Connection::BeginAnnouncedBatch(uint32_t dg, uint16_t dat, uint16_t msg) {
  // The announcement is taken last, so a request in another state or about something else leaves
  // it standing.
  if (fState == 5 && AboutTheTransfer(dg, dat, msg) && fNotices.TakeAnnouncement()) {
    StartBatch();
  }
}

Reply Connection::Handle(uint32_t dg, uint16_t dat, uint16_t msg, void* data, RequestNotes& notes) {
  fDevice->BeforeRequest(dat);
  Reply reply;
  const Handler handler = HandlerOf(dat);
  // Refusal has to give a reply whenever its first argument is false, because the else branch
  // calls the handler without another check for null.
  if (const auto refusal = Refusal(handler != nullptr, dg, dat, msg, fState, data)) {
    reply = *refusal;
  } else {
    try {
      reply = (this->*handler)(msg, data, notes);
    } catch (const std::bad_alloc&) {
      fDevice->OutOfMemory();
      reply = Reply::Failure(TWCC_LOWMEMORY);
    }
  }
  // Refused requests count as well. The two status triplets are left out, or asking for the reason
  // of a failure would replace it.
  if (dat != DAT_STATUS && dat != DAT_STATUSUTF8) fLastCondition = reply.cc;
  return reply;
}

Reply Connection::Capability(uint16_t msg, void* data, RequestNotes& notes) {
  auto& capability = *static_cast<TW_CAPABILITY*>(data);
  notes.Add("cap", Hex16(capability.Cap));
  return fDevice->Capability(msg, capability, notes);
}

Reply Connection::CustomData(uint16_t msg, void* data, RequestNotes& notes) {
  return fDevice->CustomData(msg, *static_cast<TW_CUSTOMDSDATA*>(data), notes);
}

Reply Connection::Event(uint16_t, void* data, RequestNotes& notes) {
  auto& event = *static_cast<TW_EVENT*>(data);
  // Set before any return, so the application finds MSG_NULL whenever no notice is passed on.
  event.TWMessage = MSG_NULL;
  if (event.pEvent == nullptr) return Reply::Code(TWRC_NOTDSEVENT);
  const MSG& message = *static_cast<const MSG*>(event.pEvent);
  notes.Add("message", Hex16(message.message));
  const std::optional<uint16_t> notice = fNotices.Claim(event);
  if (!notice) return Reply::Code(TWRC_NOTDSEVENT);
  // A transfer notice claimed outside state 5 is still answered with TWRC_DSEVENT, but with
  // MSG_NULL, so it cannot start a second batch. In state 5 the batch begins before the
  // application sees the message, and its next request already meets state 6.
  if (*notice != MSG_XFERREADY) {
    event.TWMessage = *notice;
  } else if (fState == 5) {
    StartBatch();
    event.TWMessage = MSG_XFERREADY;
  }
  notes.Add("out.message", MsgName(event.TWMessage));
  return Reply::Code(TWRC_DSEVENT);
}

Reply Connection::PendingTransfers(uint16_t msg, void* data, RequestNotes& notes) {
  auto& pending = *static_cast<TW_PENDINGXFERS*>(data);
  switch (msg) {
    case MSG_ENDXFER:
      EndImage();
      break;
    case MSG_RESET:
      EndBatch();
      break;
    case MSG_STOPFEEDER:
      fDevice->StopFeeder();
      break;
    default:
      break;
  }
  // Read after the switch, so the count belongs to the new state: when MSG_ENDXFER ends the last
  // image, EndBatch has set state 5 and the count is 0.
  pending.Count = fState >= 6 ? fDevice->PendingCount() : TW_UINT16{0};
  pending.EOJ = 0;
  notes.Add("out.count", pending.Count);
  return Reply::Success();
}

Reply Connection::SetupMemory(uint16_t, void* data, RequestNotes& notes) {
  auto& sizes = *static_cast<TW_SETUPMEMXFER*>(data);
  sizes = fDevice->BufferSizes();
  notes.Add("out.min", sizes.MinBufSize);
  notes.Add("out.max", sizes.MaxBufSize);
  notes.Add("out.preferred", sizes.Preferred);
  return Reply::Success();
}

Reply Connection::SetupFile(uint16_t msg, void* data, RequestNotes& notes) {
  auto& setup = *static_cast<TW_SETUPFILEXFER*>(data);
  if (msg == MSG_SET) {
    const size_t length = strnlen(setup.FileName, sizeof setup.FileName);
    notes.Add("file", std::string(setup.FileName, length));
    notes.Add("format", setup.Format);
    // A length equal to the field's size means no terminator was found. Such a name and an empty
    // one are refused before the device is asked.
    if (length == 0 || length == sizeof setup.FileName ||
        !fDevice->TakeFile(FileSetup{std::string(setup.FileName, length), setup.Format})) {
      return Reply::Failure(TWCC_BADVALUE);
    }
    return Reply::Success();
  }
  // A reset goes on to report the file the device now keeps, while MSG_GETDEFAULT shows the
  // default and leaves the current file alone.
  if (msg == MSG_RESET) fDevice->TakeFile(fDevice->DefaultFile());
  const FileSetup shown = msg == MSG_GETDEFAULT ? fDevice->DefaultFile() : fDevice->File();
  CopyText(setup.FileName, shown.name);
  setup.Format = shown.format;
  setup.VRefNum = 0;
  return Reply::Success();
}

Reply Connection::Status(uint16_t, void* data, RequestNotes& notes) {
  auto& status = *static_cast<TW_STATUS*>(data);
  status.ConditionCode = fLastCondition;
  status.Data = 0;
  // Reading clears the condition: a second DAT_STATUS in a row reports TWCC_SUCCESS.
  fLastCondition = TWCC_SUCCESS;
  notes.Add("out.cc", ConditionCodeName(status.ConditionCode));
  return Reply::Success();
}

Reply Connection::StatusUtf8(uint16_t, void* data, RequestNotes& notes) {
  auto& record = *static_cast<TW_STATUSUTF8*>(data);
  notes.Add("cc", ConditionCodeName(record.Status.ConditionCode));
  uint16_t condition = TWCC_SUCCESS;
  // The code to explain comes from the application's record, not from fLastCondition. The device's
  // own text is asked for only when that code is a failure.
  const std::optional<std::string> own =
      record.Status.ConditionCode != TWCC_SUCCESS ? fDevice->FailureText() : std::nullopt;
  const uint16_t rc = own ? AnswerStatusUtf8(fEntryPoints, record, condition, *own)
                          : AnswerStatusUtf8(fEntryPoints, record, condition);
  return {rc, condition};
}

Reply Connection::UserInterface(uint16_t msg, void* data, RequestNotes& notes) {
  const auto& ui = *static_cast<const TW_USERINTERFACE*>(data);
  if (msg == MSG_DISABLEDS) {
    Disable();
    return Reply::Success();
  }
  notes.Add("showui", ui.ShowUI);
  notes.Add("modalui", ui.ModalUI);
  notes.Add("hparent", HandleText(ui.hParent));
  return Enable(ui, msg == MSG_ENABLEDSUIONLY);
}

Reply Connection::Enable(const TW_USERINTERFACE& ui, bool settingsOnly) {
  bool show = settingsOnly || ui.ShowUI != 0;
  const Reply reply = fDevice->Enabling(show);
  if (reply.rc == TWRC_FAILURE) return reply;
  const auto parent = static_cast<HWND>(ui.hParent);
  // With no dialog and no pages nothing could be transferred, so enabling fails and the state
  // stays 4. The indicators are made just for this message, as TellFailure is silent without them.
  if (!show && !fDevice->HasPages()) {
    const Reply empty = Reply::Failure(TWCC_NOMEDIA);
    fParent = parent;
    if (IndicatorsOn()) fIndicators = MakeIndicators(ProductName(), fParent);
    TellFailure(empty);
    fIndicators.reset();
    return empty;
  }
  fParent = parent;
  fNotices.Enable(parent);
  fShowUI = show;
  fSettingsOnly = settingsOnly;
  // Has to precede the dialog and the notice, since OnUserAction and the start of a batch both
  // require state 5.
  fState = 5;
  if (show) {
    fDialog = fDevice->OpenDialog(parent, settingsOnly,
                                  [this](bool cancelled) { OnUserAction(cancelled); });
  } else {
    fNotices.Send(MSG_XFERREADY);
  }
  // Not a plain success: a code other than failure that Enabling gave reaches the application.
  return reply;
}

// May be called in any state; in state 4 there is no batch to end. It calls the device's EndBatch
// directly, because the connection's own would set state 5 and notify a dialog that is about to
// go.
void Connection::Disable() {
  if (fState >= 6) fDevice->EndBatch();
  fNotices.Disable();
  fIndicators.reset();
  fDialog.reset();
  fShowUI = false;
  fState = 4;
}

void Connection::OnUserAction(bool cancelled) {
  // Once a batch runs, what the user does in the dialog sends no further notice.
  if (fState != 5) return;
  if (cancelled) {
    fNotices.Send(MSG_CLOSEDSREQ);
  } else if (fSettingsOnly) {
    fNotices.Send(MSG_CLOSEDSOK);
  } else if (!fDevice->HasPages()) {
    fNotices.Send(MSG_CLOSEDSREQ);
  } else {
    fNotices.Send(MSG_XFERREADY);
  }
}

void Connection::StartBatch() {
  // The result is not needed here. An announcement left standing would let BeginAnnouncedBatch
  // start another batch once this one has returned to state 5.
  fNotices.TakeAnnouncement();
  fDevice->StartBatch();
  fState = 6;
  if (!fSettingsOnly && IndicatorsOn()) fIndicators = MakeIndicators(ProductName(), fParent);
}

// TWAIN's default when the device does not tell.
bool Connection::IndicatorsOn() const { return Setting(CAP_INDICATORS).value_or(true); }

std::string Connection::ProductName() const {
  return std::string(fIdentity.ProductName,
                     strnlen(fIdentity.ProductName, sizeof fIdentity.ProductName));
}

// Asks the device as an application would, with notes of its own. The container belongs to this
// method and is freed before its items are judged. A failed, unreadable or empty answer gives
// nullopt, so each caller picks its own default: true for the indicators, false for the feeder.
std::optional<bool> Connection::Setting(uint16_t cap) const {
  TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
  NoNotes notes;
  const Reply reply = fDevice->Capability(MSG_GETCURRENT, capability, notes);
  if (reply.rc != TWRC_SUCCESS || capability.hContainer == nullptr) return std::nullopt;
  const std::optional<Container> container = ReadContainer(fEntryPoints, capability);
  fEntryPoints.Free(capability.hContainer);
  if (!container || container->items.empty()) return std::nullopt;
  return container->items.front().number != 0;
}

void Connection::TellFailure(const Reply& reply) {
  if (reply.rc != TWRC_FAILURE || !fIndicators) return;
  if (const auto message = FailureMessage(reply.cc, fDevice->FailureText())) {
    fIndicators->ShowFailure(*message);
  }
}

// Callers must pass a null pointer and test it afterwards, because a failed or cancelled start
// leaves it untouched.
Reply Connection::CurrentImage(Image*& image) {
  if (fDevice->ImageUnderWay() == nullptr) {
    const Reply started = fDevice->StartImage();
    if (started.rc == TWRC_FAILURE || started.rc == TWRC_CANCEL) {
      TellFailure(started);
      return started;
    }
    if (fIndicators) {
      // The page number is shown only with the feeder enabled; otherwise the indicators get 0.
      fIndicators->StartImage(Setting(CAP_FEEDERENABLED).value_or(false) ? fDevice->PageNumber()
                                                                         : 0);
    }
  }
  image = fDevice->ImageUnderWay();
  return Reply::Success();
}

void Connection::EndImage() {
  if (fDevice->EndImage()) {
    fState = 6;
  } else {
    EndBatch();
  }
}

// The source stays enabled in state 5 and the dialog stays open, so the user can begin another
// batch from it.
void Connection::EndBatch() {
  fDevice->EndBatch();
  fIndicators.reset();
  fState = 5;
  if (fShowUI && fDialog) fDialog->TransfersEnded();
}

// May itself start the image. The transfer that follows finds it under way and does not start
// another.
Reply Connection::ImageInfo(uint16_t, void* data, RequestNotes& notes) {
  Image* image = nullptr;
  const Reply started = CurrentImage(image);
  if (image == nullptr) return started;
  auto& info = *static_cast<TW_IMAGEINFO*>(data);
  image->Describe(info);
  notes.Add("out.width", info.ImageWidth);
  notes.Add("out.length", info.ImageLength);
  notes.Add("out.bits", info.BitsPerPixel);
  return Reply::Success();
}

Reply Connection::ImageLayout(uint16_t msg, void* data, RequestNotes& notes) {
  auto& layout = *static_cast<TW_IMAGELAYOUT*>(data);
  Reply reply = Reply::Success();
  if (msg == MSG_SET) {
    const TW_FRAME& f = layout.Frame;
    notes.Add("frame", FrameText(f));
    reply = fDevice->SetFrame(
        FrameValue{FromFix32(f.Left), FromFix32(f.Top), FromFix32(f.Right), FromFix32(f.Bottom)});
    if (reply.rc == TWRC_FAILURE) return reply;
  } else if (msg == MSG_RESET) {
    fDevice->ResetFrame();
  }
  // Read back after a set or reset, so the application gets the frame the device really keeps,
  // together with the code SetFrame returned.
  const std::optional<FrameValue> shown = fDevice->Frame(msg == MSG_GETDEFAULT);
  if (!shown) return Reply::Failure(TWCC_BADPROTOCOL);
  layout.Frame = TW_FRAME{ToFix32(shown->left), ToFix32(shown->top), ToFix32(shown->right),
                          ToFix32(shown->bottom)};
  layout.DocumentNumber = 1;
  layout.PageNumber = fDevice->PageNumber();
  layout.FrameNumber = 1;
  return reply;
}

// TWRC_CANCEL is not a failure and so also leads to state 7, where the application still has to
// end the image. A paper jam goes back to 6; other failures leave the state as it was.
void Connection::AfterTransfer(const Reply& reply) {
  if (reply.rc != TWRC_FAILURE) {
    fState = 7;
  } else if (reply.cc == TWCC_PAPERJAM) {
    fState = 6;
  }
  // Where the indicators of the transfer learn how far it is.
  const Image* image = fDevice->ImageUnderWay();
  if (image == nullptr) return;
  if (fDialog) fDialog->Progress(image->RowsSent(), image->Lines());
  if (fIndicators) fIndicators->GoesOn(image->RowsSent(), image->Lines());
}

template <class Request>
Reply Connection::Transfer(Request request) {
  Image* image = nullptr;
  const Reply started = CurrentImage(image);
  if (image == nullptr) return started;
  // Stands when the user cancelled before this request: the image is then not asked for more data.
  Reply reply = Reply::Code(TWRC_CANCEL);
  if (!fIndicators || !fIndicators->Cancelled()) {
    // The watch lasts only for the device's work; its scope closes before the indicators are asked
    // about a Cancel again.
    const WatchedRequest watched(fIndicators.get());
    reply = request(*image);
  }
  // No further sheet after the one the user cancelled; a strip made before
  // the Cancel is delivered, and the next request ends the transfer.
  if (fIndicators && fIndicators->Cancelled()) fDevice->StopFeeder();
  AfterTransfer(reply);
  TellFailure(reply);
  return reply;
}

Reply Connection::MemoryTransfer(uint16_t, void* data, RequestNotes& notes) {
  const Image* underWay = fDevice->ImageUnderWay();
  // In state 7 the image has to have rows left. Without this check a request after the last strip
  // could make CurrentImage start the next image before MSG_ENDXFER.
  if (fState == 7 && (underWay == nullptr || underWay->Finished())) {
    return Reply::Failure(TWCC_SEQERROR);
  }
  auto& xfer = *static_cast<TW_IMAGEMEMXFER*>(data);
  return Transfer([&](Image& image) { return image.NextStrip(xfer, notes); });
}

Reply Connection::NativeTransfer(uint16_t, void* data, RequestNotes&) {
  auto& handle = *static_cast<TW_HANDLE*>(data);
  return Transfer([&](Image& image) { return image.Native(handle); });
}

Reply Connection::FileTransfer(uint16_t, void*, RequestNotes& notes) {
  const FileSetup file = fDevice->File();
  notes.Add("file", file.name);
  notes.Add("format", file.format);
  // The notes keep the name as the application gave it; only the image gets the converted path.
  return Transfer([&](Image& image) { return image.File(PosixPath(file.name), file.format); });
}

}  // namespace korvel::source
