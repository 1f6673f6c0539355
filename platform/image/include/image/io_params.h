// The parameters of the current image: size, resolution, sample layout,
// file name and colour map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/bitmap.h"

// The resolution the image parameters take when none below 2 is acceptable:
// 300 dpi unless the application changes it.
int32_t DefaultDpi();
void SetDefaultDpi(int32_t dpi);

class TIOParams {
 public:
  TIOParams() { SetDefaultParams(); }

  // Everything back to the defaults: the default dpi, no size, 8 bits x 3 samples,
  // no file name, no colour map, the pixel format converted on acquisition.
  void SetDefaultParams();

  int32_t DpiX() const { return fDpiX; }
  // A resolution below 2 is replaced by the default one.
  void SetDpiX(int32_t v) { fDpiX = v < 2 ? DefaultDpi() : v; }
  int32_t DpiY() const { return fDpiY; }
  void SetDpiY(int32_t v) { fDpiY = v < 2 ? DefaultDpi() : v; }
  int32_t Width() const { return fWidth; }
  void SetWidth(int32_t v) { fWidth = v; }
  int32_t Height() const { return fHeight; }
  void SetHeight(int32_t v) { fHeight = v; }
  int32_t OriginalWidth() const { return fOriginalWidth; }
  void SetOriginalWidth(int32_t v) { fOriginalWidth = v; }
  int32_t OriginalHeight() const { return fOriginalHeight; }
  void SetOriginalHeight(int32_t v) { fOriginalHeight = v; }
  int32_t BitsPerSample() const { return fBitsPerSample; }
  void SetBitsPerSample(int32_t v) { fBitsPerSample = v; }
  int32_t SamplesPerPixel() const { return fSamplesPerPixel; }
  void SetSamplesPerPixel(int32_t v) { fSamplesPerPixel = v; }
  const std::string& Filename() const { return fFilename; }
  void SetFilename(const std::string& v) { fFilename = v; }
  // Keep the source's sample depth when acquiring instead of converting to 24-bit RGB.
  bool NativePixelFormat() const { return fNativePixelFormat; }
  void SetNativePixelFormat(bool v) { fNativePixelFormat = v; }

  // The palette of a palette image as loaded; empty otherwise.
  const std::vector<TKVRGB>& ColorMap() const { return fColorMap; }
  void SetColorMap(std::vector<TKVRGB> map) { fColorMap = std::move(map); }
  int32_t ColorMapCount() const { return static_cast<int32_t>(fColorMap.size()); }
  void FreeColorMap() { fColorMap.clear(); }

 private:
  int32_t fDpiX = 0;
  int32_t fDpiY = 0;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fOriginalWidth = 0;
  int32_t fOriginalHeight = 0;
  int32_t fBitsPerSample = 0;
  int32_t fSamplesPerPixel = 0;
  std::string fFilename;
  bool fNativePixelFormat = false;
  std::vector<TKVRGB> fColorMap;
};
