// The scanner parameters object: the selected source, the request, what the
// source last reported, the application identity and the last TWAIN error.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/component.h"
#include "rtl/memory_stream.h"
#include "twain/connection/grec.h"
#include "twain/parameters/source_caps.h"
#include "twain/source_list/source_selection.h"
#include "win/types.h"

// A forward declaration is enough here, since IterateParams takes the list by pointer. Code that
// looks inside the list needs its full header.
class TStringList;

class TKVTwainParams {
 public:
  explicit TKVTwainParams(TComponent* Owner);
  ~TKVTwainParams();
  // Copying is a compile error, so the object must be passed by reference or pointer. Assign is
  // the explicit way to take over another object's parameters.
  TKVTwainParams(const TKVTwainParams&) = delete;
  TKVTwainParams& operator=(const TKVTwainParams&) = delete;

  void SetDefaultParams();
  void Assign(const TKVTwainParams& Source);
  void FreeResources();
  // Keeps the manager and the source open from one operation to the next,
  // until FreeResources or the end of this object, for a program that lists,
  // reads, sends and scans in a row. Off by default: each operation then
  // walks the states back down.
  void SetKeepSessionOpen(bool v) { TwainShared.held.keepOpen = v; }
  // The colour images of a multi-image acquisition in red, green, blue
  // order, as the source sends them, for a program that writes them out:
  // the image pack's blue, green, red would cost it a pass over each back.
  bool RgbOrder() const { return fRgbOrder; }
  void SetRgbOrder(bool v) { fRgbOrder = v; }
  bool GetFromScanner();
  void Update();
  bool IterateParams(TStringList* Dest, bool SkipUnavailable, int32_t Capability);
  bool IsCapabilitySupported(uint16_t cap);

  // Source list and selection by name.
  void FillSourceList();
  std::string GetSourceName(int32_t idx);
  bool SelectSourceByName(const std::string& sn);
  int32_t SourceNameToIndex(const std::string& sName);
  int32_t GetDefaultSource();
  // Reports the flag and does not fill the list, so false means the list is not current rather
  // than that no source exists.
  bool SourceListValid() const { return fSourceListDataValid; }
  int32_t SourceCount();
  std::string SourceName(int32_t idx) { return GetSourceName(idx); }
  int32_t SelectedSource() const { return fSelectedSource; }
  void SetSelectedSource(int32_t Value);
  // The records themselves, for the engine's list routine.
  TKVSourceList& SourceListData() { return fSourceListData; }

  bool VisibleDialog() const { return fVisibleDialog; }
  // Like the other inline setters here, this one just stores its value. It does not clear
  // fCapabilitiesValid, so no new read follows from it.
  void SetVisibleDialog(bool v) { fVisibleDialog = v; }
  bool ShowSettingsOnly() const { return fShowSettingsOnly; }
  void SetShowSettingsOnly(bool v) { fShowSettingsOnly = v; }
  bool CompatibilityMode() const { return fCompatibilityMode; }
  void SetCompatibilityMode(bool v) { fCompatibilityMode = v; }
  uint16_t Language() const { return fLanguage; }
  void SetLanguage(uint16_t v) { fLanguage = v; }
  uint16_t Country() const { return fCountry; }
  void SetCountry(uint16_t v) { fCountry = v; }
  const std::string& AppVersionInfo() const { return fAppVersionInfo; }
  void SetAppVersionInfo(const std::string& v);
  const std::string& AppManufacturer() const { return fAppManufacturer; }
  void SetAppManufacturer(const std::string& v);
  const std::string& AppProductFamily() const { return fAppProductFamily; }
  void SetAppProductFamily(const std::string& v);
  const std::string& AppProductName() const { return fAppProductName; }
  void SetAppProductName(const std::string& v);
  // Gives the stream itself, so reading or writing through the reference also moves the position
  // that the next user finds.
  TMemoryStream& SourceSettings() { return fSourceSettings; }
  bool CapabilitiesValid() const { return fCapabilitiesValid; }
  // Returned by value, unlike the application strings above, which refer to fields. This class
  // declares no string field for the log path.
  std::string LogFile() const;
  void SetLogFile(const std::string& v);

  // Scanner-backed properties; the getters read the capabilities first.
  TKVDoubleList& XResolution();
  TKVDoubleList& YResolution();
  TKVDoubleList& XScaling();
  TKVDoubleList& YScaling();
  TKVIntegerList& PixelType();
  TKVIntegerList& BitDepth();
  double Gamma();
  double PhysicalHeight();
  double PhysicalWidth();
  bool FeederEnabled();
  // Writes straight into the local record without reading first and leaves fCapabilitiesValid as
  // it was. The other inline setters that write to fCapabilities behave the same way.
  void SetFeederEnabled(bool v) { fCapabilities.fFeederEnabled = v; }
  TKVIntegerList& Orientation();
  bool ProgressIndicators();
  void SetProgressIndicators(bool v) { fCapabilities.fIndicators = v; }
  // Index 0 to 3: left, top, right, bottom; any other index reads 0.
  double AcquireFrameEdge(int32_t index);
  // Uses the same index order as the getter, and the named setters pass through here:
  // SetAcquireFrameRight(8.5) becomes SetAcquireFrameEdge(2, 8.5).
  void SetAcquireFrameEdge(int32_t index, double v);
  double AcquireFrameLeft() { return AcquireFrameEdge(0); }
  void SetAcquireFrameLeft(double v) { SetAcquireFrameEdge(0, v); }
  double AcquireFrameTop() { return AcquireFrameEdge(1); }
  void SetAcquireFrameTop(double v) { SetAcquireFrameEdge(1, v); }
  double AcquireFrameRight() { return AcquireFrameEdge(2); }
  void SetAcquireFrameRight(double v) { SetAcquireFrameEdge(2, v); }
  double AcquireFrameBottom() { return AcquireFrameEdge(3); }
  void SetAcquireFrameBottom(double v) { SetAcquireFrameEdge(3, v); }
  // Can be const because it returns the stored choice and never triggers a read. UseMemoryHandle,
  // FileTransfer and UndefinedImageSize work this way too; the non-const getters may have to fill
  // the record.
  bool BufferedTransfer() const { return fCapabilities.fBufferedTransfer; }
  void SetBufferedTransfer(bool v) { fCapabilities.fBufferedTransfer = v; }
  bool UseMemoryHandle() const { return fCapabilities.fUseMemoryHandle; }
  void SetUseMemoryHandle(bool v) { fCapabilities.fUseMemoryHandle = v; }
  bool FileTransfer() const { return fCapabilities.fFileTransfer; }
  // Independent of the buffered and memory handle flags: setting one does not clear another, so
  // two can be true at once.
  void SetFileTransfer(bool v) { fCapabilities.fFileTransfer = v; }
  bool DuplexEnabled();
  void SetDuplexEnabled(bool v) { fCapabilities.fDuplexEnabled = v; }
  bool AcquireFrameEnabled();
  void SetAcquireFrameEnabled(bool v) { fCapabilities.fAcquireFrameEnabled = v; }
  bool FeederLoaded();
  bool DuplexSupported();
  bool PaperDetectable();
  TKVDoubleList& Contrast();
  TKVDoubleList& Brightness();
  TKVDoubleList& Threshold();
  TKVDoubleList& Rotation();
  bool UndefinedImageSize() const { return fCapabilities.fUndefinedImageSize; }
  void SetUndefinedImageSize(bool v) { fCapabilities.fUndefinedImageSize = v; }
  TKVIntegerList& StandardSize();
  TKVIntegerList& AutoSize();
  bool AutoFeed();
  void SetAutoFeed(bool v) { fCapabilities.fAutoFeed = v; }
  bool AutoDeskew();
  void SetAutoDeskew(bool v) { fCapabilities.fAutoDeskew = v; }
  bool AutoBorderDetection();
  void SetAutoBorderDetection(bool v) { fCapabilities.fAutoBorderDetection = v; }
  bool AutomaticColorEnabled();
  void SetAutomaticColorEnabled(bool v) { fCapabilities.fAutomaticColorEnabled = v; }
  bool AutoBright();
  void SetAutoBright(bool v) { fCapabilities.fAutoBright = v; }
  bool AutoRotate();
  void SetAutoRotate(bool v) { fCapabilities.fAutoRotate = v; }
  bool DoubleFeedDetection();
  void SetDoubleFeedDetection(bool v) { fCapabilities.fDoubleFeedDetection = v; }
  int32_t AutoDiscardBlankPages();
  // A number rather than a switch, stored without a range check.
  void SetAutoDiscardBlankPages(int32_t v) { fCapabilities.fAutoDiscardBlankPages = v; }
  TKVTWFilter Filter();
  void SetFilter(TKVTWFilter v) { fCapabilities.fFilter = v; }
  double Highlight();
  void SetHighlight(double v) { fCapabilities.fHighlight = v; }
  double Shadow();
  void SetShadow(double v) { fCapabilities.fShadow = v; }
  int32_t AcceptedImages();
  void SetAcceptedImages(int32_t v) { fCapabilities.fAcceptedImages = v; }
  bool AutoScan();
  void SetAutoScan(bool v) { fCapabilities.fAutoScan = v; }
  bool DeviceOnline();

  // The record itself, without reading first: for the engine's reader, writer
  // and transfer.
  TKVTWSourceCaps& Capabilities() { return fCapabilities; }
  TComponent* Owner() const { return fOwner; }
  // The calling window of every operation of this object.
  HWND CallingWindow() const;

  int32_t LastError = 0;
  std::string LastErrorStr;
  // The condition code of the last failure the engine asked the source
  // about, and with WantSourceText the source's own text for it.
  uint16_t LastConditionCode = 0;
  std::string LastSourceText;
  bool WantSourceText = false;
  TKVTwainShared TwainShared;

 private:
  // Reads the capabilities once, until something invalidates them.
  void EnsureCapabilities();
  bool ReadCapabilities(bool sendFirst);
  void SelectTwainApiOfOwner();
  bool OwnerIsMultiImageIO() const;
  void ClearValueLists();

  TComponent* fOwner;
  bool fVisibleDialog = true;
  bool fShowSettingsOnly = false;
  TKVSourceList fSourceListData;
  int32_t fSelectedSource = 0;
  bool fSourceListDataValid = false;
  std::string fAppVersionInfo;
  std::string fAppManufacturer;
  std::string fAppProductFamily;
  std::string fAppProductName;
  bool fCompatibilityMode = false;
  uint16_t fLanguage = 0xFFFF;
  uint16_t fCountry = 1;
  TMemoryStream fSourceSettings;
  TKVTWSourceCaps fCapabilities;
  bool fCapabilitiesValid = false;
  bool fRgbOrder = false;
};
