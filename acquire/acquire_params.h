// The API-neutral acquisition parameters of one I/O component: which API and
// source are selected, the scan parameters mapped onto that API's parameter
// object, and the acquisition itself.
//
// Only TWAIN has a back end here; with WIA or camera folders selected every
// property gives its fixed answer and no source can be selected.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "acquire/acquire_types.h"
#include "acquire/device_list.h"
#include "image/multi_callback.h"
#include "image/progress.h"
#include "rtl/component.h"

class TIOParams;
class TKVBitmap;
class TKVTwainParams;
class TStringList;

class TKVAcquireParams {
 public:
  TKVAcquireParams(TComponent* Owner, TKVTwainParams& TwainParams);
  TKVAcquireParams(const TKVAcquireParams&) = delete;
  TKVAcquireParams& operator=(const TKVAcquireParams&) = delete;

  // --- Sources ---

  // The effective API: TWAIN whenever nothing is stored and a TWAIN source exists.
  TKVAcquireApi SelectedSourceApi();
  // The API as stored, without the TWAIN rule.
  TKVAcquireApi StoredSourceApi() const { return fSelectedSourceApi; }
  // Called by the TWAIN parameter object whenever it selects a source.
  void SelectTwainApi() { fSelectedSourceApi = kvaTwain; }

  TKVAcquireSource SelectedSource();
  // Lets the user choose: the TWAIN manager's dialog for [kvaTwain] alone,
  // otherwise the device-list dialog.
  bool SelectSource(TKVAcquireApis Apis, int32_t DeviceGlyphHue = -999);
  bool SetSource(TKVAcquireApi Api, const TKVVariant& Location);
  bool SetSourceByStr(const std::string& sRawDeviceStr);
  // Names or raw device strings; sorted unless a single API keeps its order.
  void FillListWithSources(TStringList& ssDest, TKVAcquireApis Apis, bool bNameOnly);
  TKVAcquireSource FindSourceByName(const std::string& sName);

  // Shows the device-list dialog; provided by the layer that has windows.
  void SetOnShowDeviceList(TKVShowDeviceListEvent handler) {
    fOnShowDeviceList = std::move(handler);
  }

  // --- Parameters ---

  bool VisibleDialog();
  void SetVisibleDialog(bool v);
  // -1 (all images) when the value found is 0.
  int32_t AcquireCount();
  void SetAcquireCount(int32_t v);
  bool AutoDeskew();
  void SetAutoDeskew(bool v);
  int32_t StandardSize();
  void SetStandardSize(int32_t v);
  double XResolution();
  void SetXResolution(double v);
  double YResolution();
  void SetYResolution(double v);
  double XScaling();
  void SetXScaling(double v);
  double YScaling();
  void SetYScaling(double v);
  double Contrast();
  void SetContrast(double v);
  double Brightness();
  void SetBrightness(double v);
  double Threshold();
  void SetThreshold(double v);
  TKVAcquireRotation Rotation();
  void SetRotation(TKVAcquireRotation v);
  TKVAcquireOrientation Orientation();
  void SetOrientation(TKVAcquireOrientation v);
  TKVAcquirePixelType PixelType();
  void SetPixelType(TKVAcquirePixelType v);
  int32_t BitDepth();
  void SetBitDepth(int32_t v);
  bool IsPixelTypeSupported(TKVAcquirePixelType PixelType);
  double PhysicalWidth();
  double PhysicalHeight();
  int32_t PhysicalWidthPixels();
  int32_t PhysicalHeightPixels();
  bool FeederEnabled();
  void SetFeederEnabled(bool v);
  bool AutoFeed();
  void SetAutoFeed(bool v);
  bool DuplexEnabled();
  void SetDuplexEnabled(bool v);
  bool FeederLoaded();
  bool PaperDetectable();
  bool DuplexSupported();
  bool DeviceOnline();
  bool AcquireFrameEnabled();
  void SetAcquireFrameEnabled(bool v);
  // Index 0 to 3: left, top, right, bottom, in inches.
  double AcquireFrame(int32_t index);
  void SetAcquireFrame(int32_t index, double v);
  double AcquireFrameLeft() { return AcquireFrame(0); }
  void SetAcquireFrameLeft(double v) { SetAcquireFrame(0, v); }
  double AcquireFrameTop() { return AcquireFrame(1); }
  void SetAcquireFrameTop(double v) { SetAcquireFrame(1, v); }
  double AcquireFrameRight() { return AcquireFrame(2); }
  void SetAcquireFrameRight(double v) { SetAcquireFrame(2, v); }
  double AcquireFrameBottom() { return AcquireFrame(3); }
  void SetAcquireFrameBottom(double v) { SetAcquireFrame(3, v); }

  // Written from any thread; the engine polls it through its address.
  bool Aborting() const { return fAborting; }
  void SetAborting(bool v) { fAborting = v; }

  TKVTwainParams& AttachedTwainParams() const { return *fTwainParams; }
  void SetAttachedTwainParams(TKVTwainParams& v) { fTwainParams = &v; }

  // Back to the defaults of the APIs in the set (the empty set: all of them).
  void Refresh(TKVAcquireApis Apis = {});

  // --- Acquisition ---

  // One image into DestBitmap, its size and resolution into DestIOParams.
  bool Acquire(TKVBitmap* DestBitmap, TIOParams* DestIOParams, const TKVProgressEvent& OnProgress,
               bool NativePixelFormat);
  // Every image to OnGetImage.
  bool Acquire(const TKVMultiCallBack& OnGetImage, const TKVProgressEvent& OnProgress,
               bool NativePixelFormat);

 private:
  TKVAcquireSource TwainSource(int32_t index);
  bool SetTwainSource(const TKVVariant& Location);
  bool SelectFromDeviceList(TKVAcquireApis Apis, int32_t DeviceGlyphHue);
  // The TWAIN bit depths count per pixel (24, 48) rather than per channel.
  bool BitDepthPerPixel();
  bool DoAcquire(bool multiple, TKVBitmap* DestBitmap, bool NativePixelFormat,
                 const TKVProgressEvent& OnProgress, const TKVMultiCallBack& OnGetImage,
                 TIOParams* DestIOParams);

  TComponent* fOwner;
  TKVTwainParams* fTwainParams;
  bool fAborting = false;
  TKVAcquireApi fSelectedSourceApi = kvaNone;
  TKVShowDeviceListEvent fOnShowDeviceList;
};
