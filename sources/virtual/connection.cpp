/*
 * Answers an application's requests to one device by looking up a handler for the request's DAT
 * and calling it, unless a check against the current state refuses it. fState goes from 4 to 5 on
 * enabling, to 6 when a batch starts and to 7 with a transfer, then back as images end. A batch is
 * a queue of pages whose front is the image under way, served by one job made on first need. The
 * handlers share fSettings, through which capabilities, layout, file setup and restored custom
 * data affect later images.
 */
#include "sources/virtual/connection.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "sources/kit/posix_path.h"
#include "sources/kit/status_utf8.h"
#include "sources/kit/triplet_states.h"
#include "sources/virtual/custom_data.h"
#include "sources/virtual/device/writers.h"
#include "sources/virtual/names.h"
#include "sources/virtual/units.h"
#include "win/message.h"

namespace vscan {
namespace {

using namespace twain;

std::string HandleText(const void* handle) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", handle);
  return text;
}

// The journal gets the application's own figures, before ImageLayout converts their units or
// clamps them.
std::string FrameText(const TW_FRAME& f) {
  return Fix32Text(Fixed::FromTwain(f.Left).raw) + ',' + Fix32Text(Fixed::FromTwain(f.Top).raw) +
         ',' + Fix32Text(Fixed::FromTwain(f.Right).raw) + ',' +
         Fix32Text(Fixed::FromTwain(f.Bottom).raw);
}

// Fills the whole field: text longer than N - 1 bytes is cut, and the zeros written first
// terminate it and leave no old bytes behind it.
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

Connection::Handler Connection::HandlerOf(uint16_t dat) {
  // The array's size is part of its type, so a row added without raising 14 does not compile. A
  // DAT without a row yields null, which Handle reports to the refusal check.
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
  for (const Route& route : kRoutes) {
    if (route.dat == dat) return route.handler;
  }
  return nullptr;
}

// Members are built in the order the class declares them, and that order matters: fProfile takes
// over the argument before fSettings is derived from it, and fCapabilities comes after both. Once
// fProfile is built, the profile argument has been moved from.
Connection::Connection(const TW_IDENTITY& application, const TW_IDENTITY& source,
                       DeviceProfile profile, korvel::source::EntryPoints entryPoints)
    : fIdentity(source),
      fEntryPoints(entryPoints),
      fNotices("KorvelVirtualScanner", fEntryPoints, application, source),
      fProfile(std::move(profile)),
      fSettings(Settings::Initial(fProfile)),
      fCapabilities(fEntryPoints, fProfile, fSettings),
      fCustomText(fProfile.customDataInitial) {}

Connection::~Connection() = default;

void Connection::BeginAnnouncedBatch(uint32_t dg, uint16_t dat, uint16_t msg) {
  // The announcement is asked for last, so a request in another state or about something else does
  // not take it.
  if (fState == 5 && korvel::source::AboutTheTransfer(dg, dat, msg) &&
      fNotices.TakeAnnouncement()) {
    StartBatch();
  }
}

Reply Connection::Handle(uint32_t dg, uint16_t dat, uint16_t msg, void* data, JournalLine& line) {
  // Thrown outside the try block below, so the fault the profile asks for leaves Handle instead of
  // becoming a reply.
  if (fProfile.throwOnDat != 0 && fProfile.throwOnDat == dat) {
    throw std::runtime_error(fProfile.throwMessage);
  }
  Reply reply;
  const Handler handler = HandlerOf(dat);
  // The check is told whether a handler exists; the call below has no null test of its own.
  if (const auto refusal =
          korvel::source::Refusal(handler != nullptr, dg, dat, msg, fState, data)) {
    reply = *refusal;
  } else {
    // Running out of memory becomes a reply; other exceptions pass on to the caller.
    try {
      reply = (this->*handler)(msg, data, line);
    } catch (const std::bad_alloc&) {
      reply = Reply::Failure(TWCC_LOWMEMORY);
    }
  }
  // Status requests leave the stored condition alone, or asking why a request failed would
  // overwrite the answer. Other replies, successes included, replace it.
  if (dat != DAT_STATUS && dat != DAT_STATUSUTF8) fLastCondition = reply.cc;
  return reply;
}

Reply Connection::Capability(uint16_t msg, void* data, JournalLine& line) {
  auto& capability = *static_cast<TW_CAPABILITY*>(data);
  line.Add("cap", Hex16(capability.Cap));
  switch (msg) {
    case MSG_SET:
      return fCapabilities.Set(capability, line);
    case MSG_RESET:
      return fCapabilities.Reset(capability);
    default:
      return fCapabilities.Get(msg, capability);
  }
}

Reply Connection::CustomData(uint16_t msg, void* data, JournalLine& line) {
  auto& custom = *static_cast<TW_CUSTOMDSDATA*>(data);
  if (!fProfile.customData) return Reply::Failure(TWCC_BADPROTOCOL);
  if (msg == MSG_GET) {
    const std::string saved = SaveSettings(fCapabilities, fSettings, fCustomText);
    korvel::source::HandedBlock block(fEntryPoints, saved.size());
    {
      // The braces end this lock before Release gives the block away.
      const korvel::source::BlockLock lock(fEntryPoints, block.Handle(), saved.size());
      std::memcpy(lock.Bytes().data(), saved.data(), saved.size());
    }
    custom.InfoLength = static_cast<TW_UINT32>(saved.size());
    custom.hData = block.Release();
    line.Add("out.length", custom.InfoLength);
    return Reply::Success();
  }
  line.Add("length", custom.InfoLength);
  const korvel::source::BlockLock lock(fEntryPoints, custom.hData, custom.InfoLength);
  // InfoLength is the application's claim, so it is compared with the locked size before that many
  // bytes are read.
  if (!lock.Locked() || lock.Bytes().size() < custom.InfoLength)
    return Reply::Failure(TWCC_BADVALUE);
  const std::string saved(reinterpret_cast<const char*>(lock.Bytes().data()), custom.InfoLength);
  if (!RestoreSettings(saved, fCapabilities, fSettings, fCustomText)) {
    return Reply::Failure(TWCC_BADVALUE);
  }
  // The scan area depends on the settings just restored, so the frame is fitted to it only now. If
  // Clamped yields no frame, the profile's initial one takes its place.
  fSettings.frame = Clamped(fSettings.frame, ScanArea(fProfile, fSettings))
                        .value_or(fProfile.InitialFrame(fSettings.feederEnabled));
  return Reply::Success();
}

Reply Connection::Event(uint16_t, void* data, JournalLine& line) {
  auto& event = *static_cast<TW_EVENT*>(data);
  // Set first, so the early returns leave no stale value behind.
  event.TWMessage = MSG_NULL;
  if (event.pEvent == nullptr) return Reply::Code(TWRC_NOTDSEVENT);
  const MSG& message = *static_cast<const MSG*>(event.pEvent);
  line.Add("message", Hex16(message.message));
  const std::optional<uint16_t> notice = fNotices.Claim(event);
  if (!notice) return Reply::Code(TWRC_NOTDSEVENT);
  // A claimed MSG_XFERREADY starts the batch in state 5. In another state it is still answered as
  // the source's own event, but with MSG_NULL.
  if (*notice != MSG_XFERREADY) {
    event.TWMessage = *notice;
  } else if (fState == 5) {
    StartBatch();
    event.TWMessage = MSG_XFERREADY;
  }
  line.Add("out.message", MsgName(event.TWMessage));
  return Reply::Code(TWRC_DSEVENT);
}

Reply Connection::PendingTransfers(uint16_t msg, void* data, JournalLine& line) {
  auto& pending = *static_cast<TW_PENDINGXFERS*>(data);
  switch (msg) {
    case MSG_ENDXFER:
      EndImage();
      break;
    case MSG_RESET:
      // Dropping the queue does not touch sheetsLoaded, so sheets not yet finished stay loaded for
      // the next batch.
      fBatch.clear();
      fJob.reset();
      fState = 5;
      EndBatch();
      break;
    case MSG_STOPFEEDER:
      // The image under way is finished; no further sheet is fed.
      fBatch.resize(std::min<size_t>(fBatch.size(), 1));
      break;
    default:
      break;
  }
  // The image under way is still in the queue and counts: in a batch of three, the first
  // MSG_ENDXFER answers 2.
  pending.Count = static_cast<TW_UINT16>(fState >= 6 ? fBatch.size() : 0);
  pending.EOJ = 0;
  line.Add("out.count", pending.Count);
  return Reply::Success();
}

Reply Connection::SetupMemory(uint16_t, void* data, JournalLine& line) {
  auto& sizes = *static_cast<TW_SETUPMEMXFER*>(data);
  sizes = MemoryBufferSizes(fProfile, fSettings);
  line.Add("out.min", sizes.MinBufSize);
  line.Add("out.max", sizes.MaxBufSize);
  line.Add("out.preferred", sizes.Preferred);
  return Reply::Success();
}

Reply Connection::SetupFile(uint16_t msg, void* data, JournalLine& line) {
  auto& setup = *static_cast<TW_SETUPFILEXFER*>(data);
  const Settings initial = Settings::Initial(fProfile);
  if (msg == MSG_SET) {
    const size_t length = strnlen(setup.FileName, sizeof setup.FileName);
    line.Add("file", std::string(setup.FileName, length));
    line.Add("format", setup.Format);
    const bool offered =
        std::ranges::find(fProfile.fileFormats, setup.Format) != fProfile.fileFormats.end();
    // A length equal to the field's size means that no terminator was found. The checks come
    // before the assignments, so a refused setup changes nothing.
    if (length == 0 || length == sizeof setup.FileName || !offered ||
        !FileFormatFromTwain(setup.Format)) {
      return Reply::Failure(TWCC_BADVALUE);
    }
    fSettings.fileName.assign(setup.FileName, length);
    fSettings.fileFormat = setup.Format;
    return Reply::Success();
  }
  if (msg == MSG_RESET) {
    fSettings.fileName = initial.fileName;
    fSettings.fileFormat = initial.fileFormat;
  }
  // MSG_GETDEFAULT shows the initial values without storing them; a reset has stored them above.
  const Settings& shown = msg == MSG_GETDEFAULT ? initial : fSettings;
  CopyText(setup.FileName, shown.fileName);
  setup.Format = shown.fileFormat;
  setup.VRefNum = 0;
  return Reply::Success();
}

Reply Connection::Status(uint16_t, void* data, JournalLine& line) {
  auto& status = *static_cast<TW_STATUS*>(data);
  status.ConditionCode = fLastCondition;
  status.Data = 0;
  // Reading the condition clears it, so a second status request in a row reports success.
  fLastCondition = TWCC_SUCCESS;
  line.Add("out.cc", ConditionCodeName(status.ConditionCode));
  return Reply::Success();
}

Reply Connection::StatusUtf8(uint16_t, void* data, JournalLine& line) {
  auto& record = *static_cast<TW_STATUSUTF8*>(data);
  line.Add("cc", ConditionCodeName(record.Status.ConditionCode));
  // The condition to explain comes from the application's record; fLastCondition takes no part.
  uint16_t condition = TWCC_SUCCESS;
  const uint16_t rc = korvel::source::AnswerStatusUtf8(fEntryPoints, record, condition);
  return {rc, condition};
}

Reply Connection::UserInterface(uint16_t msg, void* data, JournalLine& line) {
  const auto& ui = *static_cast<const TW_USERINTERFACE*>(data);
  if (msg == MSG_DISABLEDS) {
    Disable();
    return Reply::Success();
  }
  line.Add("showui", ui.ShowUI);
  line.Add("modalui", ui.ModalUI);
  line.Add("hparent", HandleText(ui.hParent));
  return Enable(ui, msg == MSG_ENABLEDSUIONLY);
}

Reply Connection::Enable(const TW_USERINTERFACE& ui, bool settingsOnly) {
  if (fProfile.failEnable) return Reply::Failure(TWCC_BUMMER);
  bool show = settingsOnly || ui.ShowUI != 0;
  Reply reply = Reply::Success();
  // A device that cannot work without its dialog shows it anyway and says so with
  // TWRC_CHECKSTATUS.
  if (!show && !fProfile.uiControllable) {
    show = true;
    reply = Reply::Code(TWRC_CHECKSTATUS);
  }
  // Without a dialog an empty feeder fails here, before any member changes. With one, OnUserAction
  // makes this check when the user acts.
  if (!show && fSettings.feederEnabled && fSettings.sheetsLoaded == 0) {
    return Reply::Failure(TWCC_NOMEDIA);
  }
  fParent = static_cast<HWND>(ui.hParent);
  fNotices.Enable(fParent);
  fShowUI = show;
  fSettingsOnly = settingsOnly;
  // Set before the dialog opens, since OnUserAction ignores actions in states other than 5.
  fState = 5;
  if (show) {
    fDialog = MakeSourceDialog(fParent);
    fDialog->Open(fProfile, settingsOnly, [this](DialogAction action) { OnUserAction(action); });
  } else {
    fNotices.Send(MSG_XFERREADY);
  }
  return reply;
}

// fSettings is left alone, so chosen values and sheets still loaded carry over to the next
// enabling.
void Connection::Disable() {
  fNotices.Disable();
  fDialog.reset();
  fBatch.clear();
  fJob.reset();
  fShowUI = false;
  fState = 4;
}

// Turns the user's action into a notice and leaves the state at 5; the batch starts later, from
// Event or BeginAnnouncedBatch. Scanning with an empty feeder asks to be closed, as cancelling
// does.
void Connection::OnUserAction(DialogAction action) {
  if (fState != 5) return;
  if (action == DialogAction::cancel) {
    fNotices.Send(MSG_CLOSEDSREQ);
  } else if (fSettingsOnly) {
    fNotices.Send(MSG_CLOSEDSOK);
  } else if (fSettings.feederEnabled && fSettings.sheetsLoaded == 0) {
    fNotices.Send(MSG_CLOSEDSREQ);
  } else {
    fNotices.Send(MSG_XFERREADY);
  }
}

void Connection::StartBatch() {
  fNotices.TakeAnnouncement();
  fBatch.clear();
  fJob.reset();
  fImageNumber = 0;
  if (fSettings.feederEnabled) {
    const int32_t sides = fSettings.duplexEnabled ? 2 : 1;
    // Sheets already fed are skipped: with 10 feederPages and 4 sheets loaded, first is 6 and
    // sheets 6 to 9 are queued. In duplex that makes 8 images, the two sides of a sheet following
    // each other.
    const int32_t first = fProfile.feederPages - fSettings.sheetsLoaded;
    for (int32_t sheet = 0; sheet < fSettings.sheetsLoaded; ++sheet) {
      for (int32_t side = 0; side < sides; ++side)
        fBatch.push_back(PageRef{true, first + sheet, side});
    }
  } else {
    fBatch.push_back(PageRef{});
  }
  // The limit counts images, not sheets: a count of 3 cuts those 8 images to 3. Zero or a negative
  // count sets no limit.
  if (fSettings.xferCount > 0 && fBatch.size() > static_cast<size_t>(fSettings.xferCount)) {
    fBatch.resize(static_cast<size_t>(fSettings.xferCount));
  }
  fState = 6;
}

// The job is kept until the image or the batch ends, so ImageInfo and the strips of a transfer
// work on the same one, and the image number rises once per image. Making a job needs a page in
// fBatch.
ImageJob& Connection::CurrentJob() {
  if (!fJob) {
    fJob = std::make_unique<ImageJob>(fEntryPoints, fProfile, fSettings, fBatch.front(),
                                      ++fImageNumber);
  }
  return *fJob;
}

void Connection::EndImage() {
  if (!fBatch.empty()) {
    const PageRef page = fBatch.front();
    fBatch.pop_front();
    // A sheet leaves the feeder with its last side: side 1 in duplex, side 0 otherwise. Two duplex
    // sheets give four images, and sheetsLoaded drops after the second and the fourth.
    const int32_t lastSide = fSettings.duplexEnabled ? 1 : 0;
    if (page.fromFeeder && page.side == lastSide && fSettings.sheetsLoaded > 0) {
      --fSettings.sheetsLoaded;
    }
  }
  fJob.reset();
  fState = fBatch.empty() ? 5 : 6;
  if (fState == 5) EndBatch();
}

void Connection::EndBatch() {
  fImageNumber = 0;
  if (fShowUI && fDialog) fDialog->TransfersEnded();
}

Reply Connection::ImageInfo(uint16_t, void* data, JournalLine& line) {
  auto& info = *static_cast<TW_IMAGEINFO*>(data);
  CurrentJob().Describe(info);
  line.Add("out.width", info.ImageWidth);
  line.Add("out.length", info.ImageLength);
  line.Add("out.bits", info.BitsPerPixel);
  return Reply::Success();
}

Reply Connection::ImageLayout(uint16_t msg, void* data, JournalLine& line) {
  auto& layout = *static_cast<TW_IMAGELAYOUT*>(data);
  Reply reply = Reply::Success();
  if (msg == MSG_SET) {
    line.Add("frame", FrameText(layout.Frame));
    const Frame wanted = FrameFromUnits(
        fSettings,
        Frame{Fixed::FromTwain(layout.Frame.Left), Fixed::FromTwain(layout.Frame.Top),
              Fixed::FromTwain(layout.Frame.Right), Fixed::FromTwain(layout.Frame.Bottom)});
    // A frame that had to be changed is kept but answered with TWRC_CHECKSTATUS; if none results,
    // the request fails and the old frame stays.
    const std::optional<Frame> kept = Clamped(wanted, ScanArea(fProfile, fSettings));
    if (!kept) return Reply::Failure(TWCC_BADVALUE);
    fSettings.frame = *kept;
    fSettings.supportedSize = TWSS_NONE;
    if (*kept != wanted) reply = Reply::Code(TWRC_CHECKSTATUS);
  } else if (msg == MSG_RESET) {
    fSettings.frame = ResetFrame(fProfile, fSettings);
    fSettings.supportedSize = TWSS_NONE;
  }
  // A set request also gets its layout rewritten here, so the application sees the frame really
  // kept, in its current units. MSG_GETDEFAULT computes the reset frame without storing it.
  const Frame shown = FrameToUnits(
      fSettings, msg == MSG_GETDEFAULT ? ResetFrame(fProfile, fSettings) : fSettings.frame);
  layout.Frame = TW_FRAME{shown.left.ToTwain(), shown.top.ToTwain(), shown.right.ToTwain(),
                          shown.bottom.ToTwain()};
  layout.DocumentNumber = 1;
  // fImageNumber is 0 until the batch's first job is made; that is reported as page 1.
  layout.PageNumber = static_cast<TW_UINT32>(std::max(1, fImageNumber));
  layout.FrameNumber = 1;
  return reply;
}

// A paper jam returns to state 6 with the page still at the front of the queue. Other failures
// leave the state as it was.
void Connection::AfterTransfer(const Reply& reply) {
  if (reply.rc != TWRC_FAILURE) {
    fState = 7;
  } else if (reply.cc == TWCC_PAPERJAM) {
    fState = 6;
  }
}

Reply Connection::MemoryTransfer(uint16_t, void* data, JournalLine& line) {
  auto& xfer = *static_cast<TW_IMAGEMEMXFER*>(data);
  // State 7 admits further strips until the job is finished. After that the image has to be ended
  // first, or CurrentJob would be asked for strips of a completed image.
  if (fState == 7 && (!fJob || fJob->Finished())) return Reply::Failure(TWCC_SEQERROR);
  const Reply reply = CurrentJob().NextStrip(xfer, line);
  AfterTransfer(reply);
  return reply;
}

Reply Connection::NativeTransfer(uint16_t, void* data, JournalLine&) {
  auto& handle = *static_cast<TW_HANDLE*>(data);
  const Reply reply = CurrentJob().Native(handle);
  AfterTransfer(reply);
  return reply;
}

Reply Connection::FileTransfer(uint16_t, void*, JournalLine& line) {
  line.Add("file", fSettings.fileName);
  line.Add("format", fSettings.fileFormat);
  // Name and format come from fSettings, where SetupFile stores them; the request's own data is
  // not used.
  const Reply reply =
      CurrentJob().File(korvel::source::PosixPath(fSettings.fileName), fSettings.fileFormat);
  AfterTransfer(reply);
  return reply;
}

}  // namespace vscan
