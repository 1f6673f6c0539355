/*
 * Sends the settings held in the operation's parameters object to the source as a run of
 * capability requests, then settles how the image will be transferred. Compatibility mode skips
 * the requests and selects file transfer. Otherwise the pixel type goes first, because its result
 * decides whether the chunky layout is asked for, and the outcome of that step decides whether
 * buffered memory may be kept. Many settings go out only when changed, switched on or different
 * from a marker value. Their results are dropped, so a source that refuses one still gets the
 * rest.
 */
#include "twain/capabilities/capability_writer.h"

#include "twain/capabilities/capability_primitives.h"
#include "twain/connection/global_settings.h"
#include "twain/connection/trace_log.h"
#include "twain/parameters/twain_params.h"

namespace {

const char* const kRoutine = "KVTW_SetCapabilities";

// The senders below skip a list whose Changed() is empty, so the source keeps its own value for
// it.
bool HasChanges(const TKVIntegerList& list) { return !list.Changed().Empty(); }
bool HasChanges(const TKVDoubleList& list) { return !list.Changed().Empty(); }

// Reads the unit first and sends inches only when the read worked and gave another unit; a failed
// read sends nothing.
void SendInches(TGrec& g) {
  TKVIntegerList units;
  if (GetUINT16asInteger(g, twain::ICAP_UNITS, units) &&
      units.CurrentValue() != twain::TWUN_INCHES) {
    units.SetCurrentValue(twain::TWUN_INCHES);
    SetIntegerAsUINT16Capability(g, twain::ICAP_UNITS, units);
  }
}

// Without explicitly, a false value is not sent, and the source keeps whatever state it already
// has.
void SendBoolWhenSet(TGrec& g, bool explicitly, uint16_t cap, bool value) {
  if (explicitly || value) SetOneBoolCapability(g, cap, value);
}

void SendChangedDoubles(TGrec& g, uint16_t cap, TKVDoubleList& list) {
  if (HasChanges(list)) SetDoubleAsFIX32Capability(g, cap, list);
}

void SendChangedIntegers(TGrec& g, uint16_t cap, TKVIntegerList& list) {
  if (HasChanges(list)) SetIntegerAsUINT16Capability(g, cap, list);
}

// A failed read counts as not vanilla, so g.BWToInvert then becomes false.
bool SourceReportsVanilla(TGrec& g) {
  TKVIntegerList flavor;
  return GetUINT16asInteger(g, twain::ICAP_PIXELFLAVOR, flavor) &&
         flavor.CurrentValue() == twain::TWPF_VANILLA;
}

// The chunky layout is asked for only when colour is requested and accepted.
bool SendChunky(TGrec& g, TKVIntegerList& pixelType, bool pixelTypeOk) {
  TKVIntegerList layout;
  GetUINT16asInteger(g, twain::ICAP_PLANARCHUNKY, layout);
  if (layout.CurrentValue() != twain::TWPC_CHUNKY && pixelTypeOk &&
      pixelType.CurrentValue() == twain::TWPT_RGB) {
    return SetOneUINT16Capability(g, twain::ICAP_PLANARCHUNKY, twain::TWPC_CHUNKY);
  }
  // Reached when the source is already chunky, the pixel type was refused or it is not RGB; the
  // pixel type's own result then stands as the answer. An accepted grey request thus gives true
  // without a layout request.
  return pixelTypeOk;
}

// Buffered memory falls back to native unless the source offers and accepts it.
void SettleTransferMode(TGrec& g, bool layoutOk) {
  if (g.TransferMode == tmBuffered && layoutOk) {
    TKVIntegerList mech;
    GetUINT16asInteger(g, twain::ICAP_XFERMECH, mech);
    if (mech.IndexOf(twain::TWSX_MEMORY) < 0) {
      g.TransferMode = tmNative;
      return;
    }
    KVTW_Log(kRoutine, "TWSX_MEMORY - ICAP_XFERMECH");
    if (!SetOneUINT16Capability(g, twain::ICAP_XFERMECH, twain::TWSX_MEMORY)) {
      g.TransferMode = tmNative;
      return;
    }
    // Reads the mechanism back, since a source may accept the request and still keep another one;
    // only a confirmed TWSX_MEMORY leaves tmBuffered in place.
    TKVIntegerList after;
    GetUINT16asInteger(g, twain::ICAP_XFERMECH, after);
    if (after.CurrentValue() != twain::TWSX_MEMORY) g.TransferMode = tmNative;
  } else if (g.TransferMode != tmFile) {
    // Also takes in buffered mode whose layout step failed; file mode is left as it is.
    g.TransferMode = tmNative;
  }
}

// With explicitFrame set, a disabled frame still sends the full physical area from 0, 0, which
// replaces any smaller frame the source holds. That needs valid capabilities, because the width
// and height come from them. Without explicitFrame, a disabled frame sends nothing.
void SendFrame(TGrec& g, TKVTwainParams& params, bool explicitFrame) {
  TKVTWSourceCaps& c = params.Capabilities();
  const TKVDRect& f = c.fAcquireFrame;
  if (explicitFrame) {
    if (c.fAcquireFrameEnabled) {
      SetAcquireFrame(g, f.Left, f.Top, f.Right, f.Bottom);
    } else if (params.CapabilitiesValid()) {
      SetAcquireFrame(g, 0, 0, c.fPhysicalWidth, c.fPhysicalHeight);
    }
  } else if (c.fAcquireFrameEnabled) {
    KVTW_Log(kRoutine, "SETACQUIREFRAME");
    SetAcquireFrame(g, f.Left, f.Top, f.Right, f.Bottom);
  }
}

}  // namespace

bool KVTW_SetCapabilities(TGrec& g) {
  KVTW_Log(kRoutine, "begin");
  TKVTwainParams& params = *g.TWParams;
  const TKVTwainCompatibilityOptions options = KVGlobalSettings().TwainCompatibilityOptions();
  const bool e = options.Contains(kvtcExplicitlySetCapabilities);
  // Returns before any request is made, so g.BWToInvert keeps its earlier value.
  if (params.CompatibilityMode()) {
    g.TransferMode = tmFile;
    KVTW_Log(kRoutine, "end");
    return true;
  }
  TKVTWSourceCaps& c = params.Capabilities();

  // Lowers the value in the parameters object itself, so the change outlasts this call: a palette
  // request, 3 in TWAIN, becomes RGB, 2.
  if (c.fPixelType.CurrentValue() > twain::TWPT_RGB) c.fPixelType.SetCurrentValue(twain::TWPT_RGB);
  const bool pixelTypeOk = SetIntegerAsUINT16Capability(g, twain::ICAP_PIXELTYPE, c.fPixelType);
  // The bit depths a source allows depend on its current pixel type, so this follows the pixel
  // type.
  SendChangedIntegers(g, twain::ICAP_BITDEPTH, c.fBitDepth);
  // Resolutions and the frame are read in the current unit, so inches must be settled before they
  // are sent below.
  SendInches(g);
  SendBoolWhenSet(g, e, twain::ICAP_AUTOBRIGHT, c.fAutoBright);
  SendChangedDoubles(g, twain::ICAP_BRIGHTNESS, c.fBrightness);
  // The source is told that the length may be unknown, never the opposite.
  if (e || c.fUndefinedImageSize) SetOneBoolCapability(g, twain::ICAP_UNDEFINEDIMAGESIZE, true);
  SendChangedDoubles(g, twain::ICAP_CONTRAST, c.fContrast);
  // The stored value is one above the number sent: 1 goes out as 0.
  if (c.fFilter != kvtwUndefined) {
    SetOneUINT16Capability(g, twain::ICAP_FILTER, static_cast<uint16_t>(c.fFilter - 1));
  }
  SendChangedDoubles(g, twain::ICAP_THRESHOLD, c.fThreshold);
  SendChangedDoubles(g, twain::ICAP_ROTATION, c.fRotation);
  SetOneUINT16Capability(g, twain::ICAP_PIXELFLAVOR, twain::TWPF_CHOCOLATE);
  // Must follow the request for chocolate, as it records whether the source stayed at vanilla all
  // the same.
  g.BWToInvert = SourceReportsVanilla(g);
  SetOneUINT16Capability(g, twain::ICAP_COMPRESSION, twain::TWCP_NONE);
  SendChangedDoubles(g, twain::ICAP_XRESOLUTION, c.fXResolution);
  SendChangedDoubles(g, twain::ICAP_YRESOLUTION, c.fYResolution);
  SendChangedDoubles(g, twain::ICAP_XSCALING, c.fXScaling);
  SendChangedDoubles(g, twain::ICAP_YSCALING, c.fYScaling);
  const bool layoutOk = SendChunky(g, c.fPixelType, pixelTypeOk);
  SettleTransferMode(g, layoutOk);

  // Sent whether on or off, so a feeder left on earlier is turned off when it is not wanted. It
  // precedes automatic feeding, which needs the feeder enabled.
  SetOneBoolCapability(g, twain::CAP_FEEDERENABLED, c.fFeederEnabled);
  SendBoolWhenSet(g, e, twain::CAP_AUTOFEED, c.fAutoFeed);
  SendBoolWhenSet(g, e, twain::ICAP_AUTOMATICDESKEW, c.fAutoDeskew);
  SendBoolWhenSet(g, e, twain::CAP_DOUBLEFEEDDETECTION, c.fDoubleFeedDetection);
  SendBoolWhenSet(g, e, twain::ICAP_AUTOMATICBORDERDETECTION, c.fAutoBorderDetection);
  SendBoolWhenSet(g, e, twain::ICAP_AUTOMATICCOLORENABLED, c.fAutomaticColorEnabled);
  SendBoolWhenSet(g, e, twain::ICAP_AUTOMATICROTATE, c.fAutoRotate);
  // Only -2 means no request; -1 and 0 are sent like other values.
  if (c.fAutoDiscardBlankPages != -2) {
    SetOneINT32Capability(g, twain::ICAP_AUTODISCARDBLANKPAGES, c.fAutoDiscardBlankPages);
  }
  if (c.fHighlight != -1.0) SetOneDoubleAsFIX32Capability(g, twain::ICAP_HIGHLIGHT, c.fHighlight);
  if (c.fShadow != -1.0) SetOneDoubleAsFIX32Capability(g, twain::ICAP_SHADOW, c.fShadow);
  SetOneBoolCapability(g, twain::CAP_AUTOSCAN, c.fAutoScan);
  if (c.fAcceptedImages != -2) {
    SetOneINT16Capability(g, twain::CAP_XFERCOUNT, static_cast<int16_t>(c.fAcceptedImages));
  }
  SendChangedIntegers(g, twain::ICAP_SUPPORTEDSIZES, c.fStandardSize);
  SendChangedIntegers(g, twain::ICAP_AUTOSIZE, c.fAutoSize);
  SendChangedIntegers(g, twain::ICAP_ORIENTATION, c.fOrientation);
  SetOneBoolCapability(g, twain::CAP_INDICATORS, c.fIndicators);
  // Once duplex is known to be supported, false is sent too and turns it off.
  if (e || c.fDuplexSupported) SetOneBoolCapability(g, twain::CAP_DUPLEXENABLED, c.fDuplexEnabled);
  SendFrame(g, params, options.Contains(kvtcExplicitAcquireFrame));
  KVTW_Log(kRoutine, "end");
  return true;
}
