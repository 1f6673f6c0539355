// The scan parameters: each forwards to the TWAIN parameter object when TWAIN
// is the effective API, and gives its fixed answer otherwise.
#include <cmath>

#include "acquire/acquire_params.h"
#include "twain/parameters/twain_params.h"

namespace {

// TWAIN pixel types.
constexpr int32_t kTwainBlackWhite = 0;
constexpr int32_t kTwainGray = 1;
constexpr int32_t kTwainRgb = 2;

}  // namespace

// The effective API is asked for again on every call, because with nothing stored it depends on
// how many TWAIN sources there are now. The test stands first, so the TWAIN object is not asked
// about the dialog under another API.
bool TKVAcquireParams::VisibleDialog() {
  return SelectedSourceApi() == kvaTwain && fTwainParams->VisibleDialog();
}
// Without TWAIN the value is dropped, not kept for later: a setting written before a TWAIN source
// is in effect has to be written again. The other setters here follow the same rule.
void TKVAcquireParams::SetVisibleDialog(bool v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->SetVisibleDialog(v);
}

int32_t TKVAcquireParams::AcquireCount() {
  // Outside TWAIN the count is -1, the same value that stands for all images.
  const int32_t count = SelectedSourceApi() == kvaTwain ? fTwainParams->AcceptedImages() : -1;
  // A stored 0 reads back as -1, while 5 stays 5. The setter does not mirror this: it passes 0 on
  // unchanged, so writing 0 and reading the property gives -1.
  return count == 0 ? -1 : count;
}
void TKVAcquireParams::SetAcquireCount(int32_t v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->SetAcceptedImages(v);
}

bool TKVAcquireParams::AutoDeskew() {
  return SelectedSourceApi() == kvaTwain && fTwainParams->AutoDeskew();
}
void TKVAcquireParams::SetAutoDeskew(bool v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->SetAutoDeskew(v);
}

int32_t TKVAcquireParams::StandardSize() {
  return SelectedSourceApi() == kvaTwain ? fTwainParams->StandardSize().CurrentValue() : 0;
}
void TKVAcquireParams::SetStandardSize(int32_t v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->StandardSize().SetCurrentValue(v);
}

// The 0 given outside TWAIN means no resolution is known. Callers that divide by it have to test
// for it first; PhysicalWidthPixels only multiplies and so becomes 0 as well.
double TKVAcquireParams::XResolution() {
  return SelectedSourceApi() == kvaTwain ? fTwainParams->XResolution().CurrentValue() : 0;
}
void TKVAcquireParams::SetXResolution(double v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->XResolution().SetCurrentValue(v);
}
double TKVAcquireParams::YResolution() {
  return SelectedSourceApi() == kvaTwain ? fTwainParams->YResolution().CurrentValue() : 0;
}
void TKVAcquireParams::SetYResolution(double v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->YResolution().SetCurrentValue(v);
}

double TKVAcquireParams::XScaling() {
  return SelectedSourceApi() == kvaTwain ? fTwainParams->XScaling().CurrentValue() : 0;
}
void TKVAcquireParams::SetXScaling(double v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->XScaling().SetCurrentValue(v);
}
double TKVAcquireParams::YScaling() {
  return SelectedSourceApi() == kvaTwain ? fTwainParams->YScaling().CurrentValue() : 0;
}
void TKVAcquireParams::SetYScaling(double v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->YScaling().SetCurrentValue(v);
}

double TKVAcquireParams::Contrast() {
  return SelectedSourceApi() == kvaTwain ? fTwainParams->Contrast().CurrentValue() : 0;
}
void TKVAcquireParams::SetContrast(double v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->Contrast().SetCurrentValue(v);
}
double TKVAcquireParams::Brightness() {
  return SelectedSourceApi() == kvaTwain ? fTwainParams->Brightness().CurrentValue() : 0;
}
void TKVAcquireParams::SetBrightness(double v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->Brightness().SetCurrentValue(v);
}
double TKVAcquireParams::Threshold() {
  return SelectedSourceApi() == kvaTwain ? fTwainParams->Threshold().CurrentValue() : 0;
}
void TKVAcquireParams::SetThreshold(double v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->Threshold().SetCurrentValue(v);
}

TKVAcquireRotation TKVAcquireParams::Rotation() {
  if (SelectedSourceApi() != kvaTwain) return kvarNone;
  // The angle is cut to whole degrees towards zero, so 90.5 counts as 90. Negative angles are
  // folded onto their clockwise equals: -90 is the same turn as 270. Angles that are no quarter
  // turn read as no rotation.
  switch (static_cast<int32_t>(std::trunc(fTwainParams->Rotation().CurrentValue()))) {
    case 90:
    case -270:
      return kvar90CW;
    case 270:
    case -90:
      return kvar270CW;
    case 180:
    case -180:
      return kvar180CW;
    default:
      return kvarNone;
  }
}
void TKVAcquireParams::SetRotation(TKVAcquireRotation v) {
  if (SelectedSourceApi() != kvaTwain) return;
  constexpr double kDegrees[] = {0, 90, 180, 270};
  // The enumeration value is the index into the table, so both must keep the same order: kvar270CW
  // is 3 and picks 270.
  fTwainParams->Rotation().SetCurrentValue(kDegrees[v]);
}

TKVAcquireOrientation TKVAcquireParams::Orientation() {
  if (SelectedSourceApi() != kvaTwain) return kvaoPortrait;
  // The reverse of the table in SetOrientation: code 3 gives kvaoLandscape, which that table turns
  // back into 3. Code 0 and unknown codes read as portrait. A change to one mapping needs the same
  // change in the other.
  switch (fTwainParams->Orientation().CurrentValue()) {
    case 1:
      return kvaoRotate90;
    case 2:
      return kvaoRotate180;
    case 3:
      return kvaoLandscape;
    default:
      return kvaoPortrait;
  }
}
void TKVAcquireParams::SetOrientation(TKVAcquireOrientation v) {
  if (SelectedSourceApi() != kvaTwain) return;
  // TWAIN orientation codes of portrait, landscape, rotate 90, rotate 180.
  constexpr int32_t kCodes[] = {0, 3, 1, 2};
  // Indexed by the enumeration value, whose order differs from the TWAIN codes: kvaoRotate90 is 2
  // and becomes code 1.
  fTwainParams->Orientation().SetCurrentValue(kCodes[v]);
}

// The way of counting is inferred from the last listed depth alone. A list of 8 and 24 ends in 24
// and counts per pixel; a list of 8 and 16 ends in 16 and counts per channel.
bool TKVAcquireParams::BitDepthPerPixel() {
  if (SelectedSourceApi() != kvaTwain) return false;
  TKVIntegerList& depths = fTwainParams->BitDepth();
  // An empty list has no last entry, and the index below would be -1; per channel is assumed then.
  if (depths.Count() == 0) return false;
  const int32_t last = depths.Items(depths.Count() - 1);
  return last == 24 || last == 48;
}

// Pixel type and bit depth together decide the answer. Black and white needs no particular depth;
// gray and RGB must match one of the two depths known for them, otherwise the result is kvapOther.
TKVAcquirePixelType TKVAcquireParams::PixelType() {
  if (SelectedSourceApi() != kvaTwain) return kvapFullColor;
  const int32_t type = fTwainParams->PixelType().CurrentValue();
  const int32_t depth = fTwainParams->BitDepth().CurrentValue();
  const bool perPixel = BitDepthPerPixel();
  if (type == kTwainBlackWhite) return kvapMonochrome;
  if (type == kTwainGray && depth == 8) return kvap8BitGrayScale;
  if (type == kTwainGray && depth == 16) return kvap16BitGrayScale;
  // The same colour image is depth 24 for a source counting per pixel and 8 for one counting per
  // channel. With a list ending in 24, an RGB depth of 8 matches neither line and falls through to
  // kvapOther.
  if (type == kTwainRgb && depth == (perPixel ? 24 : 8)) return kvapFullColor;
  if (type == kTwainRgb && depth == (perPixel ? 48 : 16)) return kvapFullColor16;
  return kvapOther;
}

void TKVAcquireParams::SetPixelType(TKVAcquirePixelType v) {
  // kvapOther names no particular type and depth, so there is nothing to set and the current
  // values stay.
  if (SelectedSourceApi() != kvaTwain || v == kvapOther) return;
  const bool perPixel = BitDepthPerPixel();
  int32_t type = kTwainBlackWhite;
  int32_t depth = 0;  // 0: the depth stays
  switch (v) {
    case kvap8BitGrayScale:
      type = kTwainGray;
      depth = 8;
      break;
    case kvap16BitGrayScale:
      type = kTwainGray;
      depth = 16;
      break;
    case kvapFullColor:
      type = kTwainRgb;
      depth = perPixel ? 24 : 8;
      break;
    case kvapFullColor16:
      type = kTwainRgb;
      depth = perPixel ? 48 : 16;
      break;
    case kvapMonochrome:
    case kvapOther:
      break;
  }
  // The type is set before the depth, because in TWAIN the bit depths on offer depend on the
  // current pixel type.
  fTwainParams->PixelType().SetCurrentValue(type);
  TKVIntegerList& depths = fTwainParams->BitDepth();
  // A depth is set only if the source lists it. If it does not, the type has changed but the depth
  // has not, and PixelType may then read back as something other than v.
  if (depth != 0 && depths.IndexOf(depth) >= 0) depths.SetCurrentValue(depth);
}

bool TKVAcquireParams::IsPixelTypeSupported(TKVAcquirePixelType PixelType) {
  const TKVAcquireApi api = SelectedSourceApi();
  // Without TWAIN there are no lists to search: WIA answers yes to every type, the other APIs only
  // to kvapOther.
  if (api != kvaTwain) return PixelType == kvapOther || api == kvaWIA;
  auto offers = [this](int32_t type) { return fTwainParams->PixelType().IndexOf(type) >= 0; };
  // Looks at the depths listed at this moment; the pixel type is not switched to find out what
  // another type would offer.
  auto hasDepth = [this](int32_t depth) { return fTwainParams->BitDepth().IndexOf(depth) >= 0; };
  switch (PixelType) {
    case kvapMonochrome:
      return offers(kTwainBlackWhite);
    case kvap8BitGrayScale:
      // The 8-bit gray and full colour answers rest on the pixel type alone, while their 16-bit
      // forms must also find the depth in the list.
      return offers(kTwainGray);
    case kvap16BitGrayScale:
      return offers(kTwainGray) && hasDepth(16);
    case kvapFullColor:
      return offers(kTwainRgb);
    case kvapFullColor16:
      // 48 bits per pixel and 16 bits per channel describe the same RGB depth, so the number
      // looked for follows the source's way of counting.
      return offers(kTwainRgb) && hasDepth(BitDepthPerPixel() ? 48 : 16);
    case kvapOther:
      return true;
  }
  // Reached only by a value outside the enumeration, since each case above returns.
  return true;
}

int32_t TKVAcquireParams::BitDepth() {
  // The fixed 8 goes with the fixed kvapFullColor of PixelType: full colour at 8 bits per channel.
  return SelectedSourceApi() == kvaTwain ? fTwainParams->BitDepth().CurrentValue() : 8;
}
void TKVAcquireParams::SetBitDepth(int32_t v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->BitDepth().SetCurrentValue(v);
}

double TKVAcquireParams::PhysicalWidth() {
  return SelectedSourceApi() == kvaTwain ? fTwainParams->PhysicalWidth() : 0;
}
double TKVAcquireParams::PhysicalHeight() {
  return SelectedSourceApi() == kvaTwain ? fTwainParams->PhysicalHeight() : 0;
}
int32_t TKVAcquireParams::PhysicalWidthPixels() {
  // Dots per inch times inches, with the fraction cut off: 300 times 8.268 is 2480.4 and gives
  // 2480. Outside TWAIN both factors are 0, and so is the result.
  return static_cast<int32_t>(std::trunc(XResolution() * PhysicalWidth()));
}
int32_t TKVAcquireParams::PhysicalHeightPixels() {
  return static_cast<int32_t>(std::trunc(YResolution() * PhysicalHeight()));
}

bool TKVAcquireParams::FeederEnabled() {
  return SelectedSourceApi() == kvaTwain && fTwainParams->FeederEnabled();
}
void TKVAcquireParams::SetFeederEnabled(bool v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->SetFeederEnabled(v);
}
bool TKVAcquireParams::AutoFeed() {
  return SelectedSourceApi() == kvaTwain && fTwainParams->AutoFeed();
}
void TKVAcquireParams::SetAutoFeed(bool v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->SetAutoFeed(v);
}
bool TKVAcquireParams::DuplexEnabled() {
  return SelectedSourceApi() == kvaTwain && fTwainParams->DuplexEnabled();
}
void TKVAcquireParams::SetDuplexEnabled(bool v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->SetDuplexEnabled(v);
}

bool TKVAcquireParams::FeederLoaded() {
  return SelectedSourceApi() == kvaTwain && fTwainParams->FeederLoaded();
}
bool TKVAcquireParams::PaperDetectable() {
  return SelectedSourceApi() == kvaTwain && fTwainParams->PaperDetectable();
}
bool TKVAcquireParams::DuplexSupported() {
  return SelectedSourceApi() == kvaTwain && fTwainParams->DuplexSupported();
}
bool TKVAcquireParams::DeviceOnline() {
  // Unlike the feeder and duplex queries, this one answers true outside TWAIN, which is why the
  // test is reversed and joined with "or".
  return SelectedSourceApi() != kvaTwain || fTwainParams->DeviceOnline();
}

bool TKVAcquireParams::AcquireFrameEnabled() {
  // True outside TWAIN as well, although the frame edges all read 0 there.
  return SelectedSourceApi() != kvaTwain || fTwainParams->AcquireFrameEnabled();
}
void TKVAcquireParams::SetAcquireFrameEnabled(bool v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->SetAcquireFrameEnabled(v);
}

double TKVAcquireParams::AcquireFrame(int32_t index) {
  return SelectedSourceApi() == kvaTwain ? fTwainParams->AcquireFrameEdge(index) : 0;
}
void TKVAcquireParams::SetAcquireFrame(int32_t index, double v) {
  if (SelectedSourceApi() == kvaTwain) fTwainParams->SetAcquireFrameEdge(index, v);
}

void TKVAcquireParams::Refresh(TKVAcquireApis Apis) {
  if (Apis.Empty()) Apis = kvaAllApis;
  // The effective API plays no part here: TWAIN parameters are reset whenever the set names TWAIN,
  // even if another API is selected. A set of only WIA or camera folders changes nothing.
  if (Apis.Contains(kvaTwain)) fTwainParams->SetDefaultParams();
}
