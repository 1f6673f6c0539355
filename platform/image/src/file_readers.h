// The readers of the image file formats. Each fills a fresh image and the
// parameters it knows, or raises EKVImageError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/bitmap.h"

namespace kvimage {

struct TFileImage {
  TKVBitmap bitmap;
  int32_t bitsPerSample = 0;
  int32_t samplesPerPixel = 0;
  int32_t dpiX = 0;  // 0 when the file gives none
  int32_t dpiY = 0;
  std::vector<TKVRGB> colorMap;
};

// path: a POSIX path.
TFileImage ReadBMP(const std::string& path);
TFileImage ReadTIFF(const std::string& path);
TFileImage ReadPNG(const std::string& path);
TFileImage ReadJPEG(const std::string& path);

int32_t DpiFromUnits(double perUnit, double unitsPerInch);

}  // namespace kvimage
