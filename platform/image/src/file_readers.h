// The readers of the image file formats. Each decodes row by row straight
// into the image it is given (see TKVBitmap::AllocateForWriting) and returns
// the parameters it knows, or raises EKVImageError, which leaves the image
// with the rows read so far.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/bitmap.h"

namespace kvimage {

struct TFileInfo {
  int32_t bitsPerSample = 0;
  int32_t samplesPerPixel = 0;
  int32_t dpiX = 0;  // 0 when the file gives none
  int32_t dpiY = 0;
  std::vector<TKVRGB> colorMap;
};

// path: a POSIX path.
TFileInfo ReadBMP(const std::string& path, TKVBitmap& out);
TFileInfo ReadTIFF(const std::string& path, TKVBitmap& out);
TFileInfo ReadPNG(const std::string& path, TKVBitmap& out);
TFileInfo ReadJPEG(const std::string& path, TKVBitmap& out);

int32_t DpiFromUnits(double perUnit, double unitsPerInch);

}  // namespace kvimage
