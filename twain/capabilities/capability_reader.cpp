/*
 * Opens a session with the source, copies its answers into the caps object and closes the session
 * again. The TGrec is handed by reference from step to step, and its rc holds the outcome of the
 * latest request. A full reading switches the unit to inches, reads the rows and then the frame,
 * because the frame is judged against the physical size read just before. List change flags are
 * saved ahead of a full reading and set again after it, as they decide what a later write sends.
 * An unanswered capability gets an empty list or a fallback and does not stop the reading.
 */
#include "twain/capabilities/capability_reader.h"

#include <array>
#include <cmath>

#include "twain/capabilities/capability_primitives.h"
#include "twain/capabilities/capability_writer.h"
#include "twain/connection/connection.h"
#include "twain/connection/global_settings.h"
#include "twain/connection/operation_guard.h"
#include "twain/parameters/twain_params.h"
#include "twain/source_list/source_session.h"

namespace {

// The thirteen value lists, whose change flags the reading must not disturb.
struct TListFlags {
  // Entry i belongs to list i of DoubleLists or IntegerLists, so the sizes and the order must stay
  // in step with those two functions.
  std::array<TKVListChanges, 8> doubles;
  std::array<TKVListChanges, 5> integers;
};

// The pointers lead into c and are valid only as long as it lives. SaveFlags and RestoreFlags both
// walk this order.
std::array<TKVDoubleList*, 8> DoubleLists(TKVTWSourceCaps& c) {
  return {&c.fXResolution, &c.fYResolution, &c.fXScaling,  &c.fYScaling,
          &c.fContrast,    &c.fBrightness,  &c.fThreshold, &c.fRotation};
}

std::array<TKVIntegerList*, 5> IntegerLists(TKVTWSourceCaps& c) {
  return {&c.fPixelType, &c.fBitDepth, &c.fOrientation, &c.fStandardSize, &c.fAutoSize};
}

TListFlags SaveFlags(TKVTWSourceCaps& c) {
  TListFlags flags;
  const auto doubles = DoubleLists(c);
  const auto integers = IntegerLists(c);
  for (size_t i = 0; i < doubles.size(); ++i) flags.doubles[i] = doubles[i]->Changed();
  for (size_t i = 0; i < integers.size(); ++i) flags.integers[i] = integers[i]->Changed();
  return flags;
}

// Puts flags back on the same lists, whatever the reading did to them. Passing a default
// TListFlags resets them instead.
void RestoreFlags(TKVTWSourceCaps& c, const TListFlags& flags) {
  const auto doubles = DoubleLists(c);
  const auto integers = IntegerLists(c);
  for (size_t i = 0; i < doubles.size(); ++i) doubles[i]->SetChanged(flags.doubles[i]);
  for (size_t i = 0; i < integers.size(); ++i) integers[i]->SetChanged(flags.integers[i]);
}

// Resolutions and the frame are expressed in the source's current unit, so this has to run before
// they are read. If the unit cannot be read or is already inches, nothing is sent.
void SwitchToInches(TGrec& g) {
  TKVIntegerList units;
  if (GetUINT16asInteger(g, twain::ICAP_UNITS, units) &&
      units.CurrentValue() != twain::TWUN_INCHES) {
    units.SetCurrentValue(twain::TWUN_INCHES);
    SetIntegerAsUINT16Capability(g, twain::ICAP_UNITS, units);
  }
}

// The clear is needed because GetFix32asDouble leaves the list alone when the source gives no
// answer, and values of an earlier reading would remain.
void ReadDoubles(TGrec& g, uint16_t cap, TKVDoubleList& list) {
  if (!GetFix32asDouble(g, cap, list)) list.Clear();
}

void ReadIntegers(TGrec& g, uint16_t cap, TKVIntegerList& list) {
  if (!GetUINT16asInteger(g, cap, list)) list.Clear();
}

// A list that must never be empty gets its neutral value when unanswered.
template <typename List, typename T>
void ReadOrSingle(bool ok, List& list, T neutral) {
  // The read has already run as the argument, so a good answer is in the list at this point and
  // must not be touched.
  if (ok) return;
  list.Clear();
  list.Add(neutral);
}

void ReadInt32OrDefault(TGrec& g, uint16_t cap, int32_t& field, int32_t fallback) {
  if (!GetOneINT32(g, cap, field)) field = fallback;
}

void ReadInt16OrDefault(TGrec& g, uint16_t cap, int32_t& field, int32_t fallback) {
  if (!GetOneINT16(g, cap, field)) field = fallback;
}

// TWAIN filter codes start at 0 and the enumeration is offset by one, so code 0 is stored as 1. No
// answer is kept apart as kvtwUndefined.
void ReadFilter(TGrec& g, TKVTWSourceCaps& c) {
  int32_t value = 0;
  c.fFilter = GetOneUINT16(g, twain::ICAP_FILTER, value) ? static_cast<TKVTWFilter>(value + 1)
                                                         : kvtwUndefined;
}

// CAP_DUPLEX names a kind of duplex, with 0 for none, so any other value means supported. Whether
// it is switched on is read separately from CAP_DUPLEXENABLED.
void ReadDuplex(TGrec& g, TKVTWSourceCaps& c) {
  int32_t value = 0;
  c.fDuplexSupported = GetOneUINT16(g, twain::CAP_DUPLEX, value) && value != 0;
}

// Each row stands alone, so a refusal affects only its own field. The physical height and width
// must be filled before ReadFrame runs.
void ReadRows(TGrec& g, TKVTWSourceCaps& c) {
  using namespace twain;
  ReadDoubles(g, ICAP_XRESOLUTION, c.fXResolution);
  ReadDoubles(g, ICAP_YRESOLUTION, c.fYResolution);
  // Scaling falls back to a single 1.0, which leaves the size unchanged.
  ReadOrSingle(GetFix32asDouble(g, ICAP_XSCALING, c.fXScaling), c.fXScaling, 1.0);
  ReadOrSingle(GetFix32asDouble(g, ICAP_YSCALING, c.fYScaling), c.fYScaling, 1.0);
  ReadDoubles(g, ICAP_CONTRAST, c.fContrast);
  ReadDoubles(g, ICAP_BRIGHTNESS, c.fBrightness);
  ReadDoubles(g, ICAP_THRESHOLD, c.fThreshold);
  ReadDoubles(g, ICAP_ROTATION, c.fRotation);
  ReadIntegers(g, ICAP_PIXELTYPE, c.fPixelType);
  ReadIntegers(g, ICAP_BITDEPTH, c.fBitDepth);
  GetOneFIX32asDoubleOrDefault(g, ICAP_GAMMA, c.fGamma, 2.2);
  GetOneFIX32asDoubleOrDefault(g, ICAP_PHYSICALHEIGHT, c.fPhysicalHeight, 0);
  GetOneFIX32asDoubleOrDefault(g, ICAP_PHYSICALWIDTH, c.fPhysicalWidth, 0);
  GetOneBoolOrDefault(g, CAP_FEEDERENABLED, c.fFeederEnabled, false);
  GetOneBoolOrDefault(g, CAP_AUTOFEED, c.fAutoFeed, false);
  GetOneBoolOrDefault(g, CAP_DOUBLEFEEDDETECTION, c.fDoubleFeedDetection, false);
  GetOneBoolOrDefault(g, ICAP_AUTOMATICDESKEW, c.fAutoDeskew, false);
  GetOneBoolOrDefault(g, ICAP_AUTOMATICBORDERDETECTION, c.fAutoBorderDetection, false);
  GetOneBoolOrDefault(g, ICAP_AUTOMATICCOLORENABLED, c.fAutomaticColorEnabled, false);
  GetOneBoolOrDefault(g, ICAP_AUTOBRIGHT, c.fAutoBright, false);
  GetOneBoolOrDefault(g, ICAP_AUTOMATICROTATE, c.fAutoRotate, false);
  ReadInt32OrDefault(g, ICAP_AUTODISCARDBLANKPAGES, c.fAutoDiscardBlankPages, -2);
  ReadFilter(g, c);
  // TWAIN highlight and shadow run from 0 to 255, so -1.0 cannot be mistaken for an answer.
  GetOneFIX32asDoubleOrDefault(g, ICAP_HIGHLIGHT, c.fHighlight, -1.0);
  GetOneFIX32asDoubleOrDefault(g, ICAP_SHADOW, c.fShadow, -1.0);
  GetOneBoolOrDefault(g, CAP_AUTOSCAN, c.fAutoScan, false);
  GetOneBoolOrDefault(g, CAP_DEVICEONLINE, c.fDeviceOnline, false);
  // Read as signed because a source reports -1 for no limit on the number of images. The fallback
  // -2 stays distinct from that.
  ReadInt16OrDefault(g, CAP_XFERCOUNT, c.fAcceptedImages, -2);
  GetOneBoolOrDefault(g, CAP_FEEDERLOADED, c.fFeederLoaded, false);
  GetOneBoolOrDefault(g, CAP_PAPERDETECTABLE, c.fPaperDetectable, false);
  GetOneBoolOrDefault(g, CAP_DUPLEXENABLED, c.fDuplexEnabled, false);
  ReadDuplex(g, c);
  ReadOrSingle(GetUINT16asInteger(g, ICAP_ORIENTATION, c.fOrientation), c.fOrientation, 0);
  ReadIntegers(g, ICAP_SUPPORTEDSIZES, c.fStandardSize);
  ReadIntegers(g, ICAP_AUTOSIZE, c.fAutoSize);
  GetOneBoolOrDefault(g, CAP_INDICATORS, c.fIndicators, true);
}

// Tells whether a frame is the full area and so no real selection. A right edge of 0 counts as not
// set. Otherwise the edges may differ by less than 0.01: with a width of 8.5, a right edge of
// 8.496 matches and 8.4 does not.
bool CoversWholeArea(const TKVDRect& f, const TKVTWSourceCaps& c) {
  if (f.Left != 0 || f.Top != 0) return false;
  if (f.Right == 0) return true;
  return std::fabs(f.Right - c.fPhysicalWidth) < 0.01 &&
         (f.Bottom == 0 || std::fabs(f.Bottom - c.fPhysicalHeight) < 0.01);
}

// Reads into a copy and stores it only on success, so a refused request keeps the previous frame.
void ReadFrame(TGrec& g, TKVTWSourceCaps& c, bool explicitFrame) {
  if (c.fAcquireFrameEnabled || explicitFrame) {
    TKVDRect f = c.fAcquireFrame;
    GetAcquireFrame(g, f.Left, f.Top, f.Right, f.Bottom);
    if (g.rc == twain::TWRC_SUCCESS) c.fAcquireFrame = f;
  }
  // Can switch the frame on but never off. A frame that is already enabled stays so even when it
  // covers the whole area.
  if (explicitFrame && !c.fAcquireFrameEnabled) {
    c.fAcquireFrameEnabled = !CoversWholeArea(c.fAcquireFrame, c);
  }
}

// File transfer wins when both flags are set, and native is what remains when neither is.
TKVTransferMode RequestedTransferMode(const TKVTWSourceCaps& c) {
  if (c.fFileTransfer) return tmFile;
  return c.fBufferedTransfer ? tmBuffered : tmNative;
}

void ReadOpenSource(TGrec& g, TKVTwainParams& params, TKVTWSourceCaps& c, bool sendFirst) {
  // Sending comes first so that the values read back are the source's answers to the request.
  if (sendFirst) KVTW_SetCapabilities(g);
  const TListFlags saved = SaveFlags(c);
  // Compatibility mode reads the two resolutions and nothing else, without switching the unit.
  if (params.CompatibilityMode()) {
    ReadDoubles(g, twain::ICAP_XRESOLUTION, c.fXResolution);
    ReadDoubles(g, twain::ICAP_YRESOLUTION, c.fYResolution);
    return;
  }
  SwitchToInches(g);
  ReadRows(g, c);
  ReadFrame(g, c,
            KVGlobalSettings().TwainCompatibilityOptions().Contains(kvtcExplicitAcquireFrame));
  if (sendFirst) {
    // The flags return to their state after the sending and before the reading, so that reading
    // alone does not mark a list as changed.
    RestoreFlags(c, saved);
  } else {
    // Nothing was sent, so the values just read are the new starting point and no flag is carried
    // over.
    RestoreFlags(c, TListFlags{});
  }
}

}  // namespace

// Runs one complete session. It returns false when called from inside another TWAIN operation or
// when the source does not open; refused single capabilities do not change the result.
bool KVTW_ReadCapabilities(TKVTwainParams& params, TKVTWSourceCaps& caps, bool sendFirst,
                           HWND callingWnd, PKVTwainShared twainShared) {
  if (!params.SourceListValid()) params.FillSourceList();
  if (korvel::engine::InsideTwain()) return false;
  TGrec g;
  KVTW_InitGrec(g);
  korvel::engine::TOperationGuard guard(g);
  g.callingWnd = callingWnd;
  g.PTwainShared = twainShared;
  g.TWParams = &params;
  // Changes the caller's object, and must precede the next line so that compatibility mode gives
  // tmFile.
  if (params.CompatibilityMode()) caps.fFileTransfer = true;
  g.TransferMode = RequestedTransferMode(caps);
  // A failed open leaves without reading or closing, and caps keeps its earlier values apart from
  // the file transfer flag.
  if (!korvel::engine::OpenSessionSource(g, guard.Release())) return false;
  ReadOpenSource(g, params, caps, sendFirst);
  korvel::engine::CloseSessionSource(g, guard.Release());
  return true;
}
