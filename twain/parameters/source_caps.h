// The scanner's requested and reported values, one field per capability.
#pragma once

#include <cstdint>

#include "image/value_lists.h"

// A frame in inches from the top-left corner of the scan area.
struct TKVDRect {
  // These are edge positions, not sizes: a frame 8 inches wide that starts 1 inch from the left
  // has Left 1 and Right 9.
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
};

// Member n (from 1) stands for the TWAIN filter value n - 1.
enum TKVTWFilter : int32_t {
  // Value 0 lies outside that rule and has no TWAIN counterpart. kvtwRed is 1 and stands for
  // filter value 0, kvtwBlack is 9 and stands for 8, so inserting or reordering members would
  // shift the mapping.
  kvtwUndefined,
  kvtwRed,
  kvtwGreen,
  kvtwBlue,
  kvtwNone,
  kvtwWhite,
  kvtwCyan,
  kvtwMagenta,
  kvtwYellow,
  kvtwBlack,
};

// TKVTwainParams holds one of these, and its constructor runs SetDefaultParams, which assigns many
// of the fields again. A default changed only here can therefore be overwritten at once; change it
// there too. A new field that is to be copied between parameter objects also needs its own line in
// TKVTwainParams::Assign, which goes field by field.
struct TKVTWSourceCaps {
  TKVDoubleList fXResolution;
  TKVDoubleList fYResolution;
  TKVDoubleList fXScaling;
  TKVDoubleList fYScaling;
  TKVIntegerList fPixelType;
  TKVIntegerList fBitDepth;
  double fGamma = 2.2;
  double fPhysicalHeight = 0;
  double fPhysicalWidth = 0;
  bool fFeederEnabled = false;
  TKVIntegerList fOrientation;
  bool fIndicators = true;
  TKVDRect fAcquireFrame;
  bool fBufferedTransfer = true;
  bool fUseMemoryHandle = true;
  bool fFileTransfer = false;
  bool fDuplexEnabled = false;
  bool fAcquireFrameEnabled = false;
  bool fFeederLoaded = false;
  bool fDuplexSupported = false;
  bool fPaperDetectable = false;
  TKVDoubleList fContrast;
  TKVDoubleList fBrightness;
  TKVDoubleList fThreshold;
  TKVDoubleList fRotation;
  bool fUndefinedImageSize = false;
  TKVIntegerList fStandardSize;
  TKVIntegerList fAutoSize;
  bool fAutoFeed = false;
  bool fAutoDeskew = false;
  bool fAutoBorderDetection = false;
  bool fAutomaticColorEnabled = false;
  bool fAutoBright = false;
  bool fAutoRotate = false;
  bool fDoubleFeedDetection = false;
  int32_t fAutoDiscardBlankPages = -2;
  TKVTWFilter fFilter = kvtwUndefined;
  double fHighlight = -1.0;
  double fShadow = -1.0;
  int32_t fAcceptedImages = -2;
  bool fAutoScan = false;
  bool fDeviceOnline = false;
};
