// What the application has negotiated with one connection: the current
// values behind the capabilities and the image layout. Lengths in inches.
#pragma once

#include <cstdint>
#include <string>

#include "sources/virtual/device/profile.h"

namespace vscan {

struct Settings {
  uint16_t pixelType = 2;
  uint16_t bitsPerPixel = 24;
  Fixed xResolution;
  Fixed yResolution;
  Fixed brightness;
  Fixed contrast;
  Fixed threshold;
  Fixed highlight = Fixed::FromInt(255);
  Fixed shadow;
  uint16_t units = 0;
  Frame frame;
  uint16_t supportedSize = 0;
  bool feederEnabled = false;
  bool autoFeed = false;
  bool autoScan = false;
  bool duplexEnabled = false;
  bool indicators = true;
  bool autoBright = false;
  bool undefinedImageSize = false;
  bool autoDeskew = false;
  bool autoBorderDetection = false;
  bool autoColor = false;
  bool autoRotate = false;
  bool doubleFeedDetection = false;
  int32_t autoDiscardBlankPages = -2;  // TWBP_DISABLE
  uint16_t filter = 3;                 // TWFT_NONE
  uint16_t orientation = 0;
  uint16_t autoSize = 0;
  uint16_t pixelFlavor = 0;
  uint16_t planarChunky = 0;
  uint16_t xferMech = 0;
  uint16_t compression = 0;
  uint16_t fileFormat = 2;
  int16_t xferCount = -1;
  std::string caption;
  std::string fileName;      // of the file transfer
  int32_t sheetsLoaded = 0;  // left in the feeder

  // The power-on values of a device.
  static Settings Initial(const DeviceProfile& profile);
};

// The flatbed or feeder area the settings scan from.
Frame ScanArea(const DeviceProfile& profile, const Settings& settings);

}  // namespace vscan
