/*
 * Plays one scanner described by a profile: it answers the kit's requests from fSettings and feeds
 * pages out of a queue. StartBatch fills the queue, StartImage makes the job for its front page,
 * and EndImage drops that page and tells whether more remain. The count of loaded sheets lives in
 * the settings rather than in the batch, so it carries over from one batch to the next.
 */
#include "sources/virtual/open_device.h"

#include <algorithm>
#include <stdexcept>

#include "sources/kit/custom_data_block.h"
#include "sources/kit/file_formats.h"
#include "sources/virtual/custom_data.h"
#include "sources/virtual/units.h"

namespace vscan {

using namespace twain;

OpenDevice::OpenDevice(korvel::source::EntryPoints entryPoints, DeviceProfile profile)
    : fEntryPoints(entryPoints),
      fProfile(std::move(profile)),
      fSettings(Settings::Initial(fProfile)),
      fCapabilities(fEntryPoints, fProfile, fSettings),
      fCustomText(fProfile.customDataInitial),
      fUserSettings(fProfile, fCapabilities, fSettings, fCustomText) {}

void OpenDevice::BeforeRequest(uint16_t dat) {
  // A throwOnDat of 0 means that no fault is asked for, so a request with DAT 0 never throws here.
  if (fProfile.throwOnDat != 0 && fProfile.throwOnDat == dat) {
    throw std::runtime_error(fProfile.throwMessage);
  }
}

Reply OpenDevice::Capability(uint16_t msg, TW_CAPABILITY& capability,
                             korvel::source::RequestNotes& notes) {
  switch (msg) {
    case MSG_SET:
      return fCapabilities.Set(capability, notes);
    case MSG_RESET:
      return fCapabilities.Reset(capability);
    default:
      return fCapabilities.Get(msg, capability);
  }
}

Reply OpenDevice::CustomData(uint16_t msg, TW_CUSTOMDSDATA& custom,
                             korvel::source::RequestNotes& notes) {
  if (!fProfile.customData) return Reply::Failure(TWCC_BADPROTOCOL);
  if (msg == MSG_GET) {
    korvel::source::HandOut(fEntryPoints, SaveSettings(fCapabilities, fSettings, fCustomText),
                            custom);
    notes.Add("out.length", custom.InfoLength);
    return Reply::Success();
  }
  // Every message other than MSG_GET is handled as a set.
  notes.Add("length", custom.InfoLength);
  const std::optional<std::string> saved = korvel::source::Received(fEntryPoints, custom);
  if (!saved || !RestoreSettings(*saved, fCapabilities, fSettings, fCustomText)) {
    return Reply::Failure(TWCC_BADVALUE);
  }
  // The restored frame may not fit the scan area of the restored settings, so it is clamped after
  // the restore; when nothing usable is left, the profile's initial frame takes its place.
  fSettings.frame = Clamped(fSettings.frame, ScanArea(fProfile, fSettings))
                        .value_or(fProfile.InitialFrame(fSettings.feederEnabled));
  return Reply::Success();
}

TW_SETUPMEMXFER OpenDevice::BufferSizes() const { return MemoryBufferSizes(fProfile, fSettings); }

korvel::source::FileSetup OpenDevice::File() const {
  return {fSettings.fileName, fSettings.fileFormat};
}

korvel::source::FileSetup OpenDevice::DefaultFile() const {
  const Settings initial = Settings::Initial(fProfile);
  return {initial.fileName, initial.fileFormat};
}

bool OpenDevice::TakeFile(const korvel::source::FileSetup& file) {
  // The format must be offered by the profile and also be one the kit knows as a file format. A
  // refusal leaves both name and format as they were.
  const bool offered =
      std::ranges::find(fProfile.fileFormats, file.format) != fProfile.fileFormats.end();
  if (!offered || !korvel::source::IsFileFormat(file.format)) return false;
  fSettings.fileName = file.name;
  fSettings.fileFormat = file.format;
  return true;
}

std::optional<korvel::source::FrameValue> OpenDevice::Frame(bool initial) const {
  return ToFrameValue(
      FrameToUnits(fSettings, initial ? vscan::ResetFrame(fProfile, fSettings) : fSettings.frame));
}

Reply OpenDevice::SetFrame(const korvel::source::FrameValue& frame) {
  const vscan::Frame wanted = FrameFromUnits(fSettings, FromFrameValue(frame));
  const std::optional<vscan::Frame> kept = Clamped(wanted, ScanArea(fProfile, fSettings));
  if (!kept) return Reply::Failure(TWCC_BADVALUE);
  // The clamped frame is kept even when it differs from the one asked for; TWRC_CHECKSTATUS then
  // tells the application to read back what it got. An explicit frame no longer stands for a named
  // paper size, hence TWSS_NONE.
  fSettings.frame = *kept;
  fSettings.supportedSize = TWSS_NONE;
  return *kept == wanted ? Reply::Success() : Reply::Code(TWRC_CHECKSTATUS);
}

void OpenDevice::ResetFrame() {
  fSettings.frame = vscan::ResetFrame(fProfile, fSettings);
  fSettings.supportedSize = TWSS_NONE;
}

// fImageNumber is 0 until the first StartImage of a batch, and page numbers start at 1.
uint32_t OpenDevice::PageNumber() const { return static_cast<uint32_t>(std::max(1, fImageNumber)); }

Reply OpenDevice::Enabling(bool& show) {
  if (fProfile.failEnable) return Reply::Failure(TWCC_BUMMER);
  // A profile whose dialog cannot be suppressed turns show on for the caller and reports the
  // change with TWRC_CHECKSTATUS.
  if (!show && !fProfile.uiControllable) {
    show = true;
    return Reply::Code(TWRC_CHECKSTATUS);
  }
  return Reply::Success();
}

bool OpenDevice::HasPages() const { return !fSettings.feederEnabled || fSettings.sheetsLoaded > 0; }

std::unique_ptr<korvel::source::Dialog> OpenDevice::OpenDialog(
    HWND parent, bool settingsOnly, korvel::source::DialogAnswer answer) {
  std::unique_ptr<SourceDialog> dialog = MakeSourceDialog(parent);
  dialog->Open(fProfile, fUserSettings, settingsOnly,
               [answer = std::move(answer)](DialogAction action) {
                 // The kit only learns whether the user cancelled; scan and ok both arrive as
                 // false.
                 answer(action == DialogAction::cancel);
               });
  return dialog;
}

void OpenDevice::StartBatch() {
  fBatch.clear();
  fJob.reset();
  fImageNumber = 0;
  if (fSettings.feederEnabled) {
    const int32_t sides = fSettings.duplexEnabled ? 2 : 1;
    // Sheet numbers go on where earlier batches stopped: with 10 feederPages and 7 sheets still
    // loaded, the first sheet is number 3.
    const int32_t first = fProfile.feederPages - fSettings.sheetsLoaded;
    for (int32_t sheet = 0; sheet < fSettings.sheetsLoaded; ++sheet) {
      for (int32_t side = 0; side < sides; ++side)
        fBatch.push_back(PageRef{true, first + sheet, side});
    }
  } else {
    fBatch.push_back(PageRef{});
  }
  // Zero or a negative count sets no limit. Three duplex sheets give 6 pages; an xferCount of 4
  // keeps the first 4.
  if (fSettings.xferCount > 0 && fBatch.size() > static_cast<size_t>(fSettings.xferCount)) {
    fBatch.resize(static_cast<size_t>(fSettings.xferCount));
  }
}

uint16_t OpenDevice::PendingCount() const { return static_cast<uint16_t>(fBatch.size()); }

Reply OpenDevice::StartImage() {
  if (fBatch.empty()) return Reply::Failure(TWCC_SEQERROR);
  // The page stays at the front of the queue while its image is under way, so PendingCount
  // includes it until EndImage.
  fJob =
      std::make_unique<ImageJob>(fEntryPoints, fProfile, fSettings, fBatch.front(), ++fImageNumber);
  return Reply::Success();
}

bool OpenDevice::EndImage() {
  if (!fBatch.empty()) {
    const PageRef page = fBatch.front();
    fBatch.pop_front();
    // A sheet leaves the feeder with its last side: in duplex, side 0 keeps the count and side 1
    // lowers it.
    const int32_t lastSide = fSettings.duplexEnabled ? 1 : 0;
    if (page.fromFeeder && page.side == lastSide && fSettings.sheetsLoaded > 0) {
      --fSettings.sheetsLoaded;
    }
  }
  fJob.reset();
  return !fBatch.empty();
}

// Sheets dropped from the queue here stay counted in sheetsLoaded, so a later batch can feed them.
// An empty queue stays empty.
void OpenDevice::StopFeeder() {
  // The image under way is finished; no further sheet is fed.
  fBatch.resize(std::min<size_t>(fBatch.size(), 1));
}

void OpenDevice::EndBatch() {
  fBatch.clear();
  fJob.reset();
  fImageNumber = 0;
}

}  // namespace vscan
