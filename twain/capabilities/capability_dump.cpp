// The capability listing of the selected source and the support test.
#include <string>

#include "image/string_list.h"
#include "twain/capabilities/capability_names.h"
#include "twain/capabilities/capability_primitives.h"
#include "twain/connection/connection.h"
#include "twain/connection/global_block.h"
#include "twain/connection/operation_guard.h"
#include "twain/parameters/twain_params.h"
#include "twain/source_list/source_session.h"

namespace {

using namespace twain;

// The rows of the capability name table, in its order.
const uint16_t kDumpedCapabilities[] = {CAP_XFERCOUNT,
                                        CAP_AUTHOR,
                                        CAP_CAPTION,
                                        CAP_FEEDERENABLED,
                                        CAP_FEEDERLOADED,
                                        CAP_TIMEDATE,
                                        CAP_SUPPORTEDCAPS,
                                        CAP_EXTENDEDCAPS,
                                        CAP_AUTOFEED,
                                        CAP_CLEARPAGE,
                                        CAP_FEEDPAGE,
                                        CAP_REWINDPAGE,
                                        CAP_INDICATORS,
                                        CAP_PAPERDETECTABLE,
                                        CAP_UICONTROLLABLE,
                                        CAP_DEVICEONLINE,
                                        CAP_AUTOSCAN,
                                        CAP_THUMBNAILSENABLED,
                                        CAP_DUPLEX,
                                        CAP_DUPLEXENABLED,
                                        CAP_ENABLEDSUIONLY,
                                        CAP_CUSTOMDSDATA,
                                        CAP_ENDORSER,
                                        CAP_JOBCONTROL,
                                        CAP_ALARMS,
                                        CAP_ALARMVOLUME,
                                        CAP_AUTOMATICCAPTURE,
                                        CAP_TIMEBEFOREFIRSTCAPTURE,
                                        CAP_TIMEBETWEENCAPTURES,
                                        CAP_MAXBATCHBUFFERS,
                                        CAP_DEVICETIMEDATE,
                                        CAP_POWERSUPPLY,
                                        CAP_CAMERAPREVIEWUI,
                                        CAP_DEVICEEVENT,
                                        CAP_SERIALNUMBER,
                                        CAP_PRINTER,
                                        CAP_PRINTERENABLED,
                                        CAP_PRINTERINDEX,
                                        CAP_PRINTERMODE,
                                        CAP_PRINTERSTRING,
                                        CAP_PRINTERSUFFIX,
                                        CAP_LANGUAGE,
                                        CAP_FEEDERALIGNMENT,
                                        CAP_FEEDERORDER,
                                        CAP_REACQUIREALLOWED,
                                        CAP_BATTERYMINUTES,
                                        CAP_BATTERYPERCENTAGE,
                                        CAP_CAMERASIDE,
                                        CAP_SEGMENTED,
                                        CAP_CAMERAENABLED,
                                        CAP_CAMERAORDER,
                                        CAP_MICRENABLED,
                                        CAP_FEEDERPREP,
                                        CAP_FEEDERPOCKET,
                                        CAP_AUTOMATICSENSEMEDIUM,
                                        CAP_CUSTOMINTERFACEGUID,
                                        CAP_SUPPORTEDCAPSSEGMENTUNIQUE,
                                        CAP_SUPPORTEDDATS,
                                        CAP_DOUBLEFEEDDETECTION,
                                        CAP_DOUBLEFEEDDETECTIONLENGTH,
                                        CAP_DOUBLEFEEDDETECTIONSENSITIVITY,
                                        CAP_DOUBLEFEEDDETECTIONRESPONSE,
                                        CAP_PAPERHANDLING,
                                        CAP_INDICATORSMODE,
                                        CAP_PRINTERVERTICALOFFSET,
                                        CAP_POWERSAVETIME,
                                        CAP_PRINTERCHARROTATION,
                                        CAP_PRINTERFONTSTYLE,
                                        CAP_PRINTERINDEXLEADCHAR,
                                        CAP_PRINTERINDEXMAXVALUE,
                                        CAP_PRINTERINDEXNUMDIGITS,
                                        CAP_PRINTERINDEXSTEP,
                                        CAP_PRINTERINDEXTRIGGER,
                                        CAP_PRINTERSTRINGPREVIEW,
                                        CAP_SHEETCOUNT,
                                        CAP_IMAGEADDRESSENABLED,
                                        ICAP_COMPRESSION,
                                        ICAP_PIXELTYPE,
                                        ICAP_UNITS,
                                        ICAP_XFERMECH,
                                        ICAP_AUTOBRIGHT,
                                        ICAP_BRIGHTNESS,
                                        ICAP_CONTRAST,
                                        ICAP_CUSTHALFTONE,
                                        ICAP_EXPOSURETIME,
                                        ICAP_FILTER,
                                        ICAP_FLASHUSED,
                                        ICAP_GAMMA,
                                        ICAP_HALFTONES,
                                        ICAP_HIGHLIGHT,
                                        ICAP_IMAGEFILEFORMAT,
                                        ICAP_LAMPSTATE,
                                        ICAP_LIGHTSOURCE,
                                        ICAP_ORIENTATION,
                                        ICAP_PHYSICALWIDTH,
                                        ICAP_PHYSICALHEIGHT,
                                        ICAP_SHADOW,
                                        ICAP_FRAMES,
                                        ICAP_XNATIVERESOLUTION,
                                        ICAP_YNATIVERESOLUTION,
                                        ICAP_XRESOLUTION,
                                        ICAP_YRESOLUTION,
                                        ICAP_MAXFRAMES,
                                        ICAP_TILES,
                                        ICAP_BITORDER,
                                        ICAP_CCITTKFACTOR,
                                        ICAP_LIGHTPATH,
                                        ICAP_PIXELFLAVOR,
                                        ICAP_PLANARCHUNKY,
                                        ICAP_ROTATION,
                                        ICAP_SUPPORTEDSIZES,
                                        ICAP_THRESHOLD,
                                        ICAP_XSCALING,
                                        ICAP_YSCALING,
                                        ICAP_BITORDERCODES,
                                        ICAP_PIXELFLAVORCODES,
                                        ICAP_JPEGPIXELTYPE,
                                        ICAP_TIMEFILL,
                                        ICAP_BITDEPTH,
                                        ICAP_BITDEPTHREDUCTION,
                                        ICAP_UNDEFINEDIMAGESIZE,
                                        ICAP_IMAGEDATASET,
                                        ICAP_EXTIMAGEINFO,
                                        ICAP_MINIMUMHEIGHT,
                                        ICAP_MINIMUMWIDTH,
                                        ICAP_AUTODISCARDBLANKPAGES,
                                        ICAP_FLIPROTATION,
                                        ICAP_BARCODEDETECTIONENABLED,
                                        ICAP_SUPPORTEDBARCODETYPES,
                                        ICAP_BARCODEMAXSEARCHPRIORITIES,
                                        ICAP_BARCODESEARCHPRIORITIES,
                                        ICAP_BARCODESEARCHMODE,
                                        ICAP_BARCODEMAXRETRIES,
                                        ICAP_BARCODETIMEOUT,
                                        ICAP_ZOOMFACTOR,
                                        ICAP_PATCHCODEDETECTIONENABLED,
                                        ICAP_SUPPORTEDPATCHCODETYPES,
                                        ICAP_PATCHCODEMAXSEARCHPRIORITIES,
                                        ICAP_PATCHCODESEARCHPRIORITIES,
                                        ICAP_PATCHCODESEARCHMODE,
                                        ICAP_PATCHCODEMAXRETRIES,
                                        ICAP_PATCHCODETIMEOUT,
                                        ICAP_FLASHUSED2,
                                        ICAP_IMAGEFILTER,
                                        ICAP_NOISEFILTER,
                                        ICAP_OVERSCAN,
                                        ICAP_AUTOMATICBORDERDETECTION,
                                        ICAP_AUTOMATICDESKEW,
                                        ICAP_AUTOMATICROTATE,
                                        ICAP_JPEGQUALITY,
                                        ICAP_FEEDERTYPE,
                                        ICAP_ICCPROFILE,
                                        ICAP_AUTOSIZE,
                                        ICAP_AUTOMATICCROPUSESFRAME,
                                        ICAP_AUTOMATICLENGTHDETECTION,
                                        ICAP_AUTOMATICCOLORENABLED,
                                        ICAP_AUTOMATICCOLORNONCOLORPIXELTYPE,
                                        ICAP_COLORMANAGEMENTENABLED,
                                        ICAP_IMAGEMERGE,
                                        ICAP_IMAGEMERGEHEIGHTTHRESHOLD,
                                        ICAP_SUPPORTEDEXTIMAGEINFO,
                                        ICAP_FILMTYPE,
                                        ICAP_MIRROR,
                                        ICAP_JPEGSUBSAMPLING,
                                        ACAP_XFERMECH};

// Closes a batch update of the destination on every way out.
class TBatchUpdate {
 public:
  // Takes a null list as well, because a mere support test has no destination; both ends of the
  // batch then do nothing. The list is borrowed and must outlive this object.
  explicit TBatchUpdate(TStringList* list) : fList(list) {
    if (fList != nullptr) fList->BeginUpdate();
  }
  // Runs on early returns and exceptions too, so the BeginUpdate of the constructor is matched by
  // exactly one EndUpdate.
  ~TBatchUpdate() {
    if (fList != nullptr) fList->EndUpdate();
  }
  // A copy would call EndUpdate a second time for a single BeginUpdate.
  TBatchUpdate(const TBatchUpdate&) = delete;
  TBatchUpdate& operator=(const TBatchUpdate&) = delete;

 private:
  TStringList* fList;
};

// Turns the capability ids a source reports into one line of names, in the order reported. Two ids
// whose names are A and B give "A, B"; a single id gives its name without a separator.
std::string SupportedCapsText(TKVIntegerList& list) {
  // An empty list still gets a visible mark, so its row differs from one whose value is an empty
  // string.
  if (list.Count() == 0) return "-";
  std::string text;
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (i > 0) text += ", ";
    // The list holds 32-bit integers while capability ids are 16-bit, hence the narrowing before
    // the name lookup.
    text += KVTW_CapabilityName(static_cast<uint16_t>(list.Items(i)));
  }
  return text;
}

// Reads through an integer list, so a capability with several values yields all of them in one
// line. On failure text is left as it was and the caller writes its own marker.
bool IntegerText(TGrec& g, uint16_t cap, std::string& text) {
  TKVIntegerList list;
  if (!GetUINT16asInteger(g, cap, list)) return false;
  // CAP_SUPPORTEDCAPS is the one integer capability whose values are themselves capability ids, so
  // it is shown as names; the others keep the list's own number format.
  text = cap == CAP_SUPPORTEDCAPS ? SupportedCapsText(list) : list.AsString();
  return true;
}

// Signed 32-bit values have a reader of their own that fetches one value, unlike the list reader
// that serves the other integer types. As with the sibling functions, text changes only after a
// successful read.
bool Int32Text(TGrec& g, uint16_t cap, std::string& text) {
  int32_t value = 0;
  if (!GetOneINT32(g, cap, value)) return false;
  text = std::to_string(value);
  return true;
}

// Gives the single current value as a word, "True" or "False", so a Boolean row can't be mistaken
// for an integer row showing 1 or 0.
bool BoolText(TGrec& g, uint16_t cap, std::string& text) {
  bool value = false;
  if (!GetOneBool(g, cap, value)) return false;
  text = value ? "True" : "False";
  return true;
}

// TWAIN's fixed-point numbers, 16 bits of whole part and 16 of fraction, are converted to doubles
// before printing. A list is used so that a capability with several values shows them all.
bool Fix32Text(TGrec& g, uint16_t cap, std::string& text) {
  TKVDoubleList list;
  if (!GetFix32asDouble(g, cap, list)) return false;
  text = list.AsString();
  return true;
}

// Appends at most one line; false when the capability is unavailable or its
// read failed.
bool DumpCapability(TGrec& g, uint16_t cap, const std::string& prefix, bool skipUnavailable,
                    TStringList& dest) {
  // The source is asked for the item type first, because that type decides which reader below can
  // interpret the value; the capability id alone doesn't settle it here.
  const uint16_t type = GetCapabilityType(g, cap);
  std::string text;
  bool read = false;
  switch (type) {
    // These five types share the integer list reader, and INT32 is kept apart below. A type moved
    // between the groups must suit the reader it lands on.
    case TWTY_INT8:
    case TWTY_INT16:
    case TWTY_UINT8:
    case TWTY_UINT16:
    case TWTY_UINT32:
      read = IntegerText(g, cap, text);
      break;
    case TWTY_INT32:
      read = Int32Text(g, cap, text);
      break;
    case TWTY_BOOL:
      read = BoolText(g, cap, text);
      break;
    case TWTY_FIX32:
      read = Fix32Text(g, cap, text);
      break;
    case TWTY_STR32:
    case TWTY_STR64:
    case TWTY_STR128:
    case TWTY_STR255:
      // The four string lengths differ only in their maximum size, so one reader fills text
      // directly. Should it fail, whatever is in text is ignored by the line that builds the row.
      read = GetOneString(g, cap, text);
      break;
    // Handled as the answer for a capability without a usable type. With skipUnavailable no row is
    // added at all, but the result is false either way, so a caller asking for one capability
    // still learns that it is missing.
    case 0xFFFF:
      if (!skipUnavailable) dest.Add(prefix + "Unavailable");
      return false;
    default:
      // Returns before the row is added and counts as success: the capability has a type, only its
      // value has no text form here. A single query for such a capability therefore gives true and
      // an empty list.
      return true;  // frames, long and wide strings are not listed
  }
  // A capability that reports a type but can't be read still gets its row, regardless of
  // skipUnavailable. With the prefix "X: " a Boolean that is set becomes "X: True", and one whose
  // read failed becomes "X: Failed".
  dest.Add(prefix + (read ? text : "Failed"));
  return read;
}

// Tests support by whether the source answers the query at all; neither type nor value is
// examined. Capabilities holding frames, which the listing passes over, are thus recognised here
// as well.
bool Answers(TGrec& g, uint16_t cap) {
  TW_CAPABILITY rec{};
  if (!GetCapability(g, cap, rec)) return false;
  // After a successful query the container belongs to the application, so it has to be freed even
  // though nobody reads it; otherwise each support test would leak one block. On failure the
  // function has already returned and frees nothing. g.Memory is handed over with the handle so
  // that the block is released through the record's own memory functions.
  korvel::gmem::TGlobalBlock(static_cast<HGLOBAL>(rec.hContainer), g.Memory).Free();
  return true;
}

// Chooses between three uses of an open source: a positive capability with a list writes that one
// value, a positive capability without a list only tests for an answer, and zero or a negative
// number lists the whole table. Opening and closing the source is left to the caller.
bool DumpOpenSource(TGrec& g, TStringList* dest, bool skipUnavailable, int32_t capability) {
  if (capability > 0) {
    const auto cap = static_cast<uint16_t>(capability);
    // The empty prefix makes the single row the bare value, for example "True", so a caller can
    // use it without cutting off a name. The result tells whether this one capability could be
    // handled.
    return dest != nullptr ? DumpCapability(g, cap, "", skipUnavailable, *dest) : Answers(g, cap);
  }
  // A full listing has nowhere to go without a list. This also makes a support test for id 0
  // false, since 0 counts as no particular capability.
  if (dest == nullptr) return false;
  for (uint16_t cap : kDumpedCapabilities) {
    // The individual result is dropped on purpose of the loop: one unavailable or failing
    // capability must not end the listing. True from a full listing therefore means that the table
    // was walked, not that each read succeeded.
    DumpCapability(g, cap, KVTW_CapabilityName(cap) + ": ", skipUnavailable, *dest);
  }
  return true;
}

}  // namespace

// Opens a short session with the selected source, dumps what was asked for and closes it again.
// False can mean that another engine operation is running, that the source didn't open, or that a
// single requested capability failed, so callers can't tell these apart by the result.
bool TKVTwainParams::IterateParams(TStringList* Dest, bool SkipUnavailable, int32_t Capability) {
  // Cleared before the first possible return, so that after a refusal or a failed opening the
  // caller finds an empty list instead of rows from an earlier call.
  if (Dest != nullptr) Dest->Clear();
  // The source list is brought up to date only when it has been marked invalid, and before the
  // session's own record exists.
  if (!fSourceListDataValid) FillSourceList();
  if (korvel::engine::InsideTwain()) return false;
  // Created only after the refusal above, so a refused call starts no batch. Being declared before
  // the record and the guard, it is destroyed after them, and the list's EndUpdate comes when both
  // are gone.
  const TBatchUpdate batch(Dest);
  // The record lives on the stack for this one call, so nothing may keep a pointer to it past the
  // return. It is initialised before the guard receives it.
  TGrec g;
  KVTW_InitGrec(g);
  const korvel::engine::TOperationGuard guard(g);
  // The session helper receives only the record and the release flag, so the window, the shared
  // state and these parameters have to be in the record before the source is opened.
  g.callingWnd = CallingWindow();
  g.PTwainShared = &TwainShared;
  g.TWParams = this;
  // When opening fails the matching close is not called here; the function returns at once and the
  // guard and the batch end through their destructors.
  if (!korvel::engine::OpenSessionSource(g, guard.Release())) return false;
  const bool result = DumpOpenSource(g, Dest, SkipUnavailable, Capability);
  // The result is held in a variable so that the source is closed before returning, also when the
  // dump gave false. Opening and closing both take their flag from the same guard.
  korvel::engine::CloseSessionSource(g, guard.Release());
  return result;
}

bool TKVTwainParams::IsCapabilitySupported(uint16_t cap) {
  // With no list the call ends in the plain answer test, and skipUnavailable has no effect. The
  // 16-bit id widens without a sign: 0x8001 arrives as 32769, still positive, and so is treated as
  // a single capability. Each call opens and closes the source, so testing many ids this way
  // repeats that whole cost.
  return IterateParams(nullptr, false, cap);
}
