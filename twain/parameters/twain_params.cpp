/*
 * Holds everything a caller can set or ask about scanning, and fetches the scanner's values only
 * when they are first needed. The reading getters go through EnsureCapabilities, which runs one
 * capability read and then sets fCapabilitiesValid; GetFromScanner and Update read regardless of
 * that flag. All reads share TwainShared, which keeps the loaded manager and the proxy window
 * between operations until FreeResources or the destructor lets them go. The owner component
 * supplies the calling window and decides some of the defaults.
 */
#include "twain/parameters/twain_params.h"

#include "twain/capabilities/capability_reader.h"
#include "twain/connection/trace_log.h"
#include "twain/parameters/twain_owner.h"
#include "twain/source_list/source_ops.h"

namespace {

// One below the 33 characters that an identity field can hold beside its terminating zero, so a
// text stored here reaches the manager uncut.
constexpr size_t kAppStringLength = 32;
const char* const kNotAvailable = "n/a";

}  // namespace

// fOwner has to be set before the body runs, because SetDefaultParams asks the owner whether it is
// a multi-image component.
TKVTwainParams::TKVTwainParams(TComponent* Owner) : fOwner(Owner) { SetDefaultParams(); }

TKVTwainParams::~TKVTwainParams() {
  // A trace file that fails here cannot reach a caller; the resources still go.
  try {
    // CallingWindow walks the owner chain, so the owner must still exist at this point. The
    // pointers in TwainShared are not reset as in FreeResources, since they vanish with the
    // object.
    KVTW_FreeResources(&TwainShared, CallingWindow());
  } catch (...) {
  }
}

// Also resets an object already in use. The source list and the source's own settings are dropped
// too, but TwainShared is left alone, so a loaded manager stays loaded.
void TKVTwainParams::SetDefaultParams() {
  const bool multi = OwnerIsMultiImageIO();
  fSourceListData.clear();
  fSelectedSource = 0;
  fSourceListDataValid = false;
  // With the flag clear, the next reading getter asks the scanner again, so the defaults below may
  // last only until then.
  fCapabilitiesValid = false;
  fVisibleDialog = true;
  fShowSettingsOnly = false;
  fCompatibilityMode = false;
  fLanguage = twain::TWLG_USERLOCALE;
  fCountry = twain::TWCY_USA;
  fAppVersionInfo = fAppManufacturer = fAppProductFamily = fAppProductName = kNotAvailable;
  fSourceSettings.Clear();
  LastError = 0;
  LastErrorStr.clear();

  TKVTWSourceCaps& c = fCapabilities;
  ClearValueLists();
  c.fGamma = 2.2;
  c.fPhysicalHeight = 0;
  c.fPhysicalWidth = 0;
  // Feeder, duplex and automatic feed follow the owner: all three start true under a multi-image
  // component and false under another owner or none.
  c.fFeederEnabled = multi;
  c.fIndicators = true;
  c.fAcquireFrame = TKVDRect{};
  c.fBufferedTransfer = true;
  c.fUseMemoryHandle = true;
  c.fFileTransfer = false;
  c.fDuplexEnabled = multi;
  c.fAcquireFrameEnabled = false;
  c.fUndefinedImageSize = false;
  c.fAutoFeed = multi;
  c.fAutoDeskew = false;
  c.fAutoBorderDetection = false;
  c.fAutomaticColorEnabled = false;
  c.fAutoBright = false;
  c.fAutoRotate = false;
  c.fDoubleFeedDetection = false;
  c.fAutoDiscardBlankPages = -2;
  c.fFilter = kvtwUndefined;
  c.fHighlight = -1.0;
  c.fShadow = -1.0;
  c.fAcceptedImages = -2;
  c.fAutoScan = false;
  c.fDeviceOnline = false;
}

// Two loops are needed because the eight lists of doubles and the five lists of integers have
// different types. A new list field has to be added here and in Assign, or it would keep old
// values after a reset.
void TKVTwainParams::ClearValueLists() {
  TKVTWSourceCaps& c = fCapabilities;
  for (TKVDoubleList* list : {&c.fXResolution, &c.fYResolution, &c.fXScaling, &c.fYScaling,
                              &c.fContrast, &c.fBrightness, &c.fThreshold, &c.fRotation}) {
    list->Clear();
  }
  for (TKVIntegerList* list :
       {&c.fPixelType, &c.fBitDepth, &c.fOrientation, &c.fStandardSize, &c.fAutoSize}) {
    list->Clear();
  }
}

// Copies settings, not the session: the owner and TwainShared stay the target's own, so two
// objects never release the same library handle or proxy window because of a copy. LastError,
// LastErrorStr and fCapabilitiesValid also keep the target's values; if that flag is clear, the
// next reading getter still asks the scanner.
void TKVTwainParams::Assign(const TKVTwainParams& Source) {
  // Without this test, self-assignment would clear the source list below before copying from it.
  if (&Source == this) return;
  fVisibleDialog = Source.fVisibleDialog;
  fShowSettingsOnly = Source.fShowSettingsOnly;
  fCompatibilityMode = Source.fCompatibilityMode;
  fLanguage = Source.fLanguage;
  fCountry = Source.fCountry;
  fSelectedSource = Source.fSelectedSource;
  fSourceListDataValid = Source.fSourceListDataValid;
  fSourceSettings.CopyFrom(Source.fSourceSettings);
  fSourceListData.clear();
  // Each record is duplicated because the list owns its entries; the two objects can then change
  // or drop their lists independently.
  for (const auto& record : Source.fSourceListData) {
    fSourceListData.push_back(std::make_unique<twain::TW_IDENTITY>(*record));
  }

  TKVTWSourceCaps& c = fCapabilities;
  const TKVTWSourceCaps& s = Source.fCapabilities;
  c.fXResolution.Assign(s.fXResolution);
  c.fYResolution.Assign(s.fYResolution);
  c.fXScaling.Assign(s.fXScaling);
  c.fYScaling.Assign(s.fYScaling);
  c.fPixelType.Assign(s.fPixelType);
  c.fBitDepth.Assign(s.fBitDepth);
  c.fOrientation.Assign(s.fOrientation);
  c.fContrast.Assign(s.fContrast);
  c.fBrightness.Assign(s.fBrightness);
  c.fThreshold.Assign(s.fThreshold);
  c.fRotation.Assign(s.fRotation);
  c.fStandardSize.Assign(s.fStandardSize);
  c.fAutoSize.Assign(s.fAutoSize);
  c.fGamma = s.fGamma;
  c.fPhysicalHeight = s.fPhysicalHeight;
  c.fPhysicalWidth = s.fPhysicalWidth;
  c.fFeederEnabled = s.fFeederEnabled;
  c.fDoubleFeedDetection = s.fDoubleFeedDetection;
  c.fAutoFeed = s.fAutoFeed;
  c.fAutoDeskew = s.fAutoDeskew;
  c.fAutoBorderDetection = s.fAutoBorderDetection;
  c.fAutomaticColorEnabled = s.fAutomaticColorEnabled;
  c.fAutoBright = s.fAutoBright;
  c.fAutoRotate = s.fAutoRotate;
  c.fAutoDiscardBlankPages = s.fAutoDiscardBlankPages;
  c.fFilter = s.fFilter;
  c.fHighlight = s.fHighlight;
  c.fShadow = s.fShadow;
  c.fAcceptedImages = s.fAcceptedImages;
  c.fAutoScan = s.fAutoScan;
  c.fDeviceOnline = s.fDeviceOnline;
  c.fDuplexEnabled = s.fDuplexEnabled;
  c.fAcquireFrameEnabled = s.fAcquireFrameEnabled;
  c.fIndicators = s.fIndicators;
  c.fAcquireFrame = s.fAcquireFrame;
  c.fBufferedTransfer = s.fBufferedTransfer;
  c.fUseMemoryHandle = s.fUseMemoryHandle;
  c.fFileTransfer = s.fFileTransfer;
  c.fUndefinedImageSize = s.fUndefinedImageSize;
  fAppVersionInfo = Source.fAppVersionInfo;
  fAppManufacturer = Source.fAppManufacturer;
  fAppProductFamily = Source.fAppProductFamily;
  fAppProductName = Source.fAppProductName;
}

// The fields are cleared after the release because later operations take a non-null hDSMLib as a
// manager already loaded and would call through a stale DSM_Entry. With them null, the next
// operation loads the library and creates the proxy window anew.
void TKVTwainParams::FreeResources() {
  KVTW_FreeResources(&TwainShared, CallingWindow());
  TwainShared.hDSMLib = nullptr;
  TwainShared.DSM_Entry = nullptr;
  TwainShared.hproxy = nullptr;
}

// The flag is set even when the read fails, so only the result tells the caller about the failure;
// later getters return what fCapabilities holds without trying again. If the read throws, the flag
// keeps its earlier value.
bool TKVTwainParams::GetFromScanner() {
  const bool ok = ReadCapabilities(false);
  fCapabilitiesValid = true;
  return ok;
}

// The one path that passes sendFirst as true. The result of the read is dropped, so a caller that
// needs to know about success has to use GetFromScanner.
void TKVTwainParams::Update() {
  ReadCapabilities(true);
  fCapabilitiesValid = true;
}

bool TKVTwainParams::ReadCapabilities(bool sendFirst) {
  return KVTW_ReadCapabilities(*this, fCapabilities, sendFirst, CallingWindow(), &TwainShared);
}

// At most one read is made until SetDefaultParams clears the flag, whether or not that read
// succeeded. A scanner that does not answer thus delays the first getter and not each one after
// it.
void TKVTwainParams::EnsureCapabilities() {
  if (fCapabilitiesValid) return;
  ReadCapabilities(false);
  fCapabilitiesValid = true;
}

// Looked up anew on each call instead of being stored, because the owner's window can be created
// or destroyed between operations.
HWND TKVTwainParams::CallingWindow() const { return OwnerWindowHandle(fOwner); }

// The cast goes sideways from TComponent to an interface the owner may or may not implement. A
// null owner, or one without the interface, gives null and so counts as not multi-image.
bool TKVTwainParams::OwnerIsMultiImageIO() const {
  const auto* owner = dynamic_cast<const TKVTwainParamsOwner*>(fOwner);
  return owner != nullptr && owner->IsMultiImageIO();
}

// Does nothing when the owner is null or does not implement the interface.
void TKVTwainParams::SelectTwainApiOfOwner() {
  if (auto* owner = dynamic_cast<TKVTwainParamsOwner*>(fOwner)) owner->SelectTwainApi();
}

// substr keeps a shorter text whole and cuts a 40-character one to its first 32. The other three
// identity setters work the same way.
void TKVTwainParams::SetAppVersionInfo(const std::string& v) {
  fAppVersionInfo = v.substr(0, kAppStringLength);
}

void TKVTwainParams::SetAppManufacturer(const std::string& v) {
  fAppManufacturer = v.substr(0, kAppStringLength);
}

void TKVTwainParams::SetAppProductFamily(const std::string& v) {
  fAppProductFamily = v.substr(0, kAppStringLength);
}

void TKVTwainParams::SetAppProductName(const std::string& v) {
  fAppProductName = v.substr(0, kAppStringLength);
}

std::string TKVTwainParams::LogFile() const { return KVTW_LogFileName(); }

// The log belongs to the process, so setting it through one object redirects or stops tracing for
// all of them; an empty name turns it off.
void TKVTwainParams::SetLogFile(const std::string& v) { KVTW_SetLogFileName(v); }

// Index 0 to 3 means left, top, right, bottom; another index gives 0, though the scanner may
// already have been read by then.
double TKVTwainParams::AcquireFrameEdge(int32_t index) {
  EnsureCapabilities();
  const TKVDRect& r = fCapabilities.fAcquireFrame;
  switch (index) {
    case 0:
      return r.Left;
    case 1:
      return r.Top;
    case 2:
      return r.Right;
    case 3:
      return r.Bottom;
    default:
      return 0;
  }
}

// Uses the same index order as the getter but does not read the scanner first; an index outside 0
// to 3 is ignored.
void TKVTwainParams::SetAcquireFrameEdge(int32_t index, double v) {
  TKVDRect& r = fCapabilities.fAcquireFrame;
  switch (index) {
    case 0:
      r.Left = v;
      break;
    case 1:
      r.Top = v;
      break;
    case 2:
      r.Right = v;
      break;
    case 3:
      r.Bottom = v;
      break;
    default:
      break;
  }
}

// Getters that read the capabilities first.
#define KV_READS_FIRST(Type, Name, field) \
  Type TKVTwainParams::Name() {           \
    EnsureCapabilities();                 \
    return fCapabilities.field;           \
  }

// The list getters return references into fCapabilities, so a caller edits the stored lists in
// place, while the numbers, flags and the filter come back as copies. Because the read happens
// before the reference is handed out, the caller's edits are not overwritten by that first read;
// they last until GetFromScanner, Update, Assign or SetDefaultParams works on the lists again.
KV_READS_FIRST(TKVDoubleList&, XResolution, fXResolution)
KV_READS_FIRST(TKVDoubleList&, YResolution, fYResolution)
KV_READS_FIRST(TKVDoubleList&, XScaling, fXScaling)
KV_READS_FIRST(TKVDoubleList&, YScaling, fYScaling)
KV_READS_FIRST(TKVIntegerList&, PixelType, fPixelType)
KV_READS_FIRST(TKVIntegerList&, BitDepth, fBitDepth)
KV_READS_FIRST(double, Gamma, fGamma)
KV_READS_FIRST(double, PhysicalHeight, fPhysicalHeight)
KV_READS_FIRST(double, PhysicalWidth, fPhysicalWidth)
KV_READS_FIRST(bool, FeederEnabled, fFeederEnabled)
KV_READS_FIRST(TKVIntegerList&, Orientation, fOrientation)
KV_READS_FIRST(bool, ProgressIndicators, fIndicators)
KV_READS_FIRST(bool, DuplexEnabled, fDuplexEnabled)
KV_READS_FIRST(bool, AcquireFrameEnabled, fAcquireFrameEnabled)
KV_READS_FIRST(bool, FeederLoaded, fFeederLoaded)
KV_READS_FIRST(bool, DuplexSupported, fDuplexSupported)
KV_READS_FIRST(bool, PaperDetectable, fPaperDetectable)
KV_READS_FIRST(TKVDoubleList&, Contrast, fContrast)
KV_READS_FIRST(TKVDoubleList&, Brightness, fBrightness)
KV_READS_FIRST(TKVDoubleList&, Threshold, fThreshold)
KV_READS_FIRST(TKVDoubleList&, Rotation, fRotation)
KV_READS_FIRST(TKVIntegerList&, StandardSize, fStandardSize)
KV_READS_FIRST(TKVIntegerList&, AutoSize, fAutoSize)
KV_READS_FIRST(bool, AutoFeed, fAutoFeed)
KV_READS_FIRST(bool, AutoDeskew, fAutoDeskew)
KV_READS_FIRST(bool, AutoBorderDetection, fAutoBorderDetection)
KV_READS_FIRST(bool, AutomaticColorEnabled, fAutomaticColorEnabled)
KV_READS_FIRST(bool, AutoBright, fAutoBright)
KV_READS_FIRST(bool, AutoRotate, fAutoRotate)
KV_READS_FIRST(bool, DoubleFeedDetection, fDoubleFeedDetection)
KV_READS_FIRST(int32_t, AutoDiscardBlankPages, fAutoDiscardBlankPages)
KV_READS_FIRST(TKVTWFilter, Filter, fFilter)
KV_READS_FIRST(double, Highlight, fHighlight)
KV_READS_FIRST(double, Shadow, fShadow)
KV_READS_FIRST(int32_t, AcceptedImages, fAcceptedImages)
KV_READS_FIRST(bool, AutoScan, fAutoScan)
KV_READS_FIRST(bool, DeviceOnline, fDeviceOnline)

#undef KV_READS_FIRST
