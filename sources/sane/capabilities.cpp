#include "sources/sane/capabilities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace ksane {
namespace {

// A number from the application in the range of the type a setting takes
// (cut to a whole number), else nothing: converting one outside is undefined.
template <class Int>
std::optional<Int> InRange(double value) {
  if (!(value >= double(std::numeric_limits<Int>::min()) &&
        value < double(std::numeric_limits<Int>::max()) + 1.0)) {
    return std::nullopt;
  }
  return static_cast<Int>(value);
}

using namespace twain;

// What MSG_QUERYSUPPORT reports.
constexpr int32_t kQueryGet = 0x0001;
constexpr int32_t kQuerySet = 0x0002;
constexpr int32_t kQueryGetDefault = 0x0004;
constexpr int32_t kQueryGetCurrent = 0x0008;
constexpr int32_t kQueryReset = 0x0010;

constexpr uint16_t kDuplexNone = 0;
constexpr uint16_t kDuplexOnePass = 1;

// Every capability the source may answer, in CAP_SUPPORTEDCAPS order.
constexpr std::array<uint16_t, 26> kCapabilities{
    CAP_XFERCOUNT,       CAP_SUPPORTEDCAPS,    CAP_INDICATORS,          CAP_UICONTROLLABLE,
    CAP_DEVICEONLINE,    CAP_FEEDERENABLED,    CAP_FEEDERLOADED,        CAP_DUPLEX,
    CAP_DUPLEXENABLED,   ICAP_COMPRESSION,     ICAP_PIXELTYPE,          ICAP_UNITS,
    ICAP_XFERMECH,       ICAP_IMAGEFILEFORMAT, ICAP_PIXELFLAVOR,        ICAP_PLANARCHUNKY,
    ICAP_BITDEPTH,       ICAP_XRESOLUTION,     ICAP_YRESOLUTION,        ICAP_PHYSICALWIDTH,
    ICAP_PHYSICALHEIGHT, ICAP_FRAMES,          ICAP_UNDEFINEDIMAGESIZE, ICAP_BRIGHTNESS,
    ICAP_CONTRAST,       ICAP_THRESHOLD};

// Capabilities that only report.
constexpr std::array<uint16_t, 7> kReadOnly{
    CAP_SUPPORTEDCAPS, CAP_UICONTROLLABLE, CAP_DEVICEONLINE,   CAP_FEEDERLOADED,
    CAP_DUPLEX,        ICAP_PHYSICALWIDTH, ICAP_PHYSICALHEIGHT};

// Image capabilities that are a device option's number as it stands.
const char* NumericOption(uint16_t cap) {
  switch (cap) {
    case ICAP_BRIGHTNESS:
      return "brightness";
    case ICAP_CONTRAST:
      return "contrast";
    case ICAP_THRESHOLD:
      return "threshold";
    default:
      return nullptr;
  }
}

std::vector<double> Numbers(const std::vector<uint16_t>& values) {
  return {values.begin(), values.end()};
}

Container Fixed(const std::vector<uint16_t>& offered, std::optional<uint16_t> current) {
  const double now = current.value_or(offered.empty() ? 0 : offered.front());
  return Container::Enumeration(TWTY_UINT16, Numbers(offered), now, now);
}

double NumberOf(const OptionInfo& option, SANE_Word value) {
  return option.type == SANE_TYPE_FIXED ? FromFixed(value) : value;
}

// A number option's constraint as TWAIN sees it: a range, a list or one value.
std::optional<Container> NumberAnswer(const OptionSet& options, const OptionInfo* option) {
  if (option == nullptr || (option->type != SANE_TYPE_INT && option->type != SANE_TYPE_FIXED)) {
    return std::nullopt;
  }
  const auto word = options.Word(*option);
  if (!word) return std::nullopt;
  const double now = NumberOf(*option, *word);
  if (!option->Settable()) return Container::One(TWTY_FIX32, now);
  if (option->constraint == SANE_CONSTRAINT_RANGE) {
    const double quant = NumberOf(*option, option->range.quant);
    return Container::Range(TWTY_FIX32, NumberOf(*option, option->range.min),
                            NumberOf(*option, option->range.max), quant > 0 ? quant : 1, now, now);
  }
  if (option->constraint == SANE_CONSTRAINT_WORD_LIST) {
    std::vector<double> items;
    for (const SANE_Word w : option->words) items.push_back(NumberOf(*option, w));
    return Container::Enumeration(TWTY_FIX32, items, now, now);
  }
  return Container::One(TWTY_FIX32, now);
}

Reply FromTaken(Taken taken) {
  switch (taken) {
    case Taken::exact:
      return Reply::Success();
    case Taken::changed:
      return Reply::Code(TWRC_CHECKSTATUS);
    case Taken::refused:
      break;
  }
  return Reply::Failure(TWCC_BADVALUE);
}

Container Bool(bool value) { return Container::One(TWTY_BOOL, value ? 1 : 0); }

// The value a MSG_SET asks for: a one-value's item, an enumeration's current
// item or a range's current value. Nothing when the block is missing, shorter
// than it claims, or of a type that carries no number.
std::optional<double> RequestedValue(const korvel::source::EntryPoints& memory,
                                     const TW_CAPABILITY& capability) {
  const auto c = korvel::source::ReadContainer(memory, capability);
  if (!c || !korvel::source::IsNumericType(c->itemType)) return std::nullopt;
  switch (c->conType) {
    case TWON_ONEVALUE:
      return c->items.front().number;
    case TWON_RANGE:
      return c->currentValue;
    case TWON_ENUMERATION:
      if (c->currentIndex >= c->items.size()) return std::nullopt;
      return c->items[c->currentIndex].number;
    default:
      return std::nullopt;
  }
}

}  // namespace

Capabilities::Capabilities(const korvel::source::EntryPoints& memory, ScanOptions& scan)
    : fMemory(memory), fScan(scan), fDefaultFrame(scan.CurrentFrame()) {
  for (const uint16_t cap : kCapabilities) {
    if (const auto answer = Answer(cap)) {
      if (const auto now = CurrentOf(*answer)) fDefaults[cap] = *now;
    }
  }
}

double Capabilities::ToUnits(double inches, Axis) const {
  switch (fUnits) {
    case TWUN_CENTIMETERS:
      return inches * 2.54;
    case TWUN_MILLIMETERS:
      return inches * 25.4;
    default:
      return inches;
  }
}

double Capabilities::FromUnits(double length, Axis axis) const {
  return length / ToUnits(1.0, axis);
}

std::optional<korvel::source::FrameValue> Capabilities::FrameInUnits(
    const std::optional<Frame>& frame) const {
  if (!frame) return std::nullopt;
  return korvel::source::FrameValue{
      ToUnits(frame->left, Axis::horizontal), ToUnits(frame->top, Axis::vertical),
      ToUnits(frame->right, Axis::horizontal), ToUnits(frame->bottom, Axis::vertical)};
}

Reply Capabilities::SetFrameInUnits(const korvel::source::FrameValue& f) {
  return FromTaken(fScan.SetFrame(
      Frame{FromUnits(f.left, Axis::horizontal), FromUnits(f.top, Axis::vertical),
            FromUnits(f.right, Axis::horizontal), FromUnits(f.bottom, Axis::vertical)}));
}

std::optional<Container> Capabilities::Answer(uint16_t cap) const {
  OptionSet& options = fScan.Options();
  switch (cap) {
    case CAP_SUPPORTEDCAPS: {
      Container a;
      a.conType = TWON_ARRAY;
      for (const uint16_t c : kCapabilities) {
        if (c == CAP_SUPPORTEDCAPS || Answer(c)) a.items.push_back({static_cast<double>(c), {}});
      }
      return a;
    }
    case CAP_XFERCOUNT:
      return Container::One(TWTY_INT16, fXferCount);
    case CAP_INDICATORS:
      return Bool(fIndicators);
    case CAP_UICONTROLLABLE:
    case CAP_DEVICEONLINE:
    case ICAP_UNDEFINEDIMAGESIZE:
      return Bool(true);
    case CAP_FEEDERENABLED:
    case CAP_FEEDERLOADED:
      if (!fScan.HasFeeder()) return std::nullopt;
      return Bool(fScan.FeederSelected());
    case CAP_DUPLEX:
      if (options.Active("source") == nullptr) return std::nullopt;
      return Container::One(TWTY_UINT16, fScan.HasDuplex() ? kDuplexOnePass : kDuplexNone);
    case CAP_DUPLEXENABLED:
      if (!fScan.HasDuplex()) return std::nullopt;
      return Bool(fScan.FeederSelected() ? fScan.DuplexSelected() : fDuplexWanted);
    case ICAP_COMPRESSION:
      return Fixed({TWCP_NONE}, TWCP_NONE);
    case ICAP_PIXELFLAVOR:
      return Fixed({TWPF_CHOCOLATE}, TWPF_CHOCOLATE);
    case ICAP_PLANARCHUNKY:
      return Fixed({TWPC_CHUNKY}, TWPC_CHUNKY);
    case ICAP_UNITS:
      return Fixed({TWUN_INCHES, TWUN_CENTIMETERS, TWUN_MILLIMETERS}, fUnits);
    case ICAP_XFERMECH:
      return Fixed({TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY}, fXferMech);
    case ICAP_IMAGEFILEFORMAT:
      return Fixed({korvel::source::kFileFormats.begin(), korvel::source::kFileFormats.end()},
                   fFileFormat);
    case ICAP_FRAMES: {
      const auto frame = FrameInUnits(fScan.CurrentFrame());
      if (!frame) return std::nullopt;
      return Container::OneFrame(*frame);
    }
    case ICAP_PIXELTYPE: {
      const auto types = fScan.PixelTypes();
      if (types.empty()) return std::nullopt;
      return Fixed(types, fScan.PixelType());
    }
    case ICAP_BITDEPTH: {
      const auto depths = fScan.BitDepths();
      if (depths.empty()) return std::nullopt;
      return Fixed(depths, fScan.BitDepth());
    }
    case ICAP_XRESOLUTION:
      return NumberAnswer(options, fScan.ResolutionOption(Axis::horizontal));
    case ICAP_YRESOLUTION:
      return NumberAnswer(options, fScan.ResolutionOption(Axis::vertical));
    case ICAP_PHYSICALWIDTH:
    case ICAP_PHYSICALHEIGHT: {
      const auto area = fScan.Area();
      if (!area) return std::nullopt;
      const bool width = cap == ICAP_PHYSICALWIDTH;
      const double inches = width ? area->right - area->left : area->bottom - area->top;
      return Container::One(TWTY_FIX32, ToUnits(inches, width ? Axis::horizontal : Axis::vertical));
    }
    default:
      break;
  }
  if (const char* name = NumericOption(cap)) return NumberAnswer(options, options.Active(name));
  return std::nullopt;
}

std::optional<double> Capabilities::CurrentOf(const Container& answer) const {
  switch (answer.conType) {
    case TWON_ENUMERATION:
      if (answer.currentIndex >= answer.items.size()) return std::nullopt;
      return answer.items[answer.currentIndex].number;
    case TWON_RANGE:
      return answer.currentValue;
    case TWON_ONEVALUE:
      if (answer.items.empty()) return std::nullopt;
      return answer.items.front().number;
    default:
      return std::nullopt;
  }
}

bool Capabilities::Writable(uint16_t cap) const {
  return std::find(kReadOnly.begin(), kReadOnly.end(), cap) == kReadOnly.end();
}

Reply Capabilities::Get(uint16_t msg, TW_CAPABILITY& capability) const {
  const uint16_t cap = capability.Cap;
  const auto answer = Answer(cap);
  if (!answer) return Reply::Failure(TWCC_CAPUNSUPPORTED);
  Container shown = *answer;
  if (msg == MSG_QUERYSUPPORT) {
    int32_t support = kQueryGet | kQueryGetCurrent | kQueryGetDefault;
    if (Writable(cap)) support |= kQuerySet | kQueryReset;
    shown = Container::One(TWTY_INT32, support);
  } else if (cap == ICAP_FRAMES) {
    const auto initial = FrameInUnits(fDefaultFrame);
    if (msg == MSG_GETDEFAULT && initial) shown = Container::OneFrame(*initial);
  } else if (answer->conType != TWON_ARRAY && msg != MSG_GET) {
    const auto fallback = fDefaults.find(cap);
    const auto now = CurrentOf(*answer);
    const bool useDefault = msg == MSG_GETDEFAULT && fallback != fDefaults.end();
    shown = Container::One(answer->itemType, useDefault ? fallback->second : now.value_or(0));
  }
  capability.ConType = shown.conType;
  capability.hContainer = BuildContainer(fMemory, shown);
  return Reply::Success();
}

Reply Capabilities::Set(const TW_CAPABILITY& capability) {
  const uint16_t cap = capability.Cap;
  if (!Answer(cap)) return Reply::Failure(TWCC_CAPUNSUPPORTED);
  if (!Writable(cap)) return Reply::Failure(TWCC_CAPBADOPERATION);
  if (cap == ICAP_FRAMES) return SetFrames(capability);
  const auto value = RequestedValue(fMemory, capability);
  if (!value) return Reply::Failure(TWCC_BADVALUE);
  return Apply(cap, *value);
}

Reply Capabilities::Reset(TW_CAPABILITY& capability) {
  const uint16_t cap = capability.Cap;
  if (!Answer(cap)) return Reply::Failure(TWCC_CAPUNSUPPORTED);
  if (!Writable(cap)) return Reply::Failure(TWCC_CAPBADOPERATION);
  const auto fallback = fDefaults.find(cap);
  if (cap == ICAP_FRAMES && fDefaultFrame) {
    fScan.SetFrame(*fDefaultFrame);
  } else if (fallback != fDefaults.end()) {
    const Reply applied = Apply(cap, fallback->second);
    if (applied.rc == TWRC_FAILURE) return applied;
  }
  return Get(MSG_GET, capability);
}

// The one frame the device scans, as DAT_IMAGELAYOUT sets it.
Reply Capabilities::SetFrames(const TW_CAPABILITY& capability) {
  const auto c = korvel::source::ReadContainer(fMemory, capability);
  if (!c || c->conType != TWON_ONEVALUE || c->itemType != TWTY_FRAME) {
    return Reply::Failure(TWCC_BADVALUE);
  }
  return SetFrameInUnits(c->items.front().frame);
}

Reply Capabilities::Apply(uint16_t cap, double value) {
  const auto among = [&](std::initializer_list<uint16_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
  };
  switch (cap) {
    case CAP_XFERCOUNT:
      if ((value != -1 && value < 1) || !InRange<int32_t>(value)) {
        return Reply::Failure(TWCC_BADVALUE);
      }
      fXferCount = *InRange<int32_t>(value);
      return Reply::Success();
    case CAP_INDICATORS:
      fIndicators = value != 0;
      return Reply::Success();
    case ICAP_UNDEFINEDIMAGESIZE:
      return Reply::Success();
    case CAP_FEEDERENABLED:
      return FromTaken(fScan.SelectSource(value != 0, fDuplexWanted));
    case CAP_DUPLEXENABLED:
      fDuplexWanted = value != 0;
      if (!fScan.FeederSelected()) return Reply::Success();
      return FromTaken(fScan.SelectSource(true, fDuplexWanted));
    case ICAP_COMPRESSION:
    case ICAP_PIXELFLAVOR:
    case ICAP_PLANARCHUNKY:
      return value == 0 ? Reply::Success() : Reply::Failure(TWCC_BADVALUE);
    case ICAP_UNITS:
      if (!among({TWUN_INCHES, TWUN_CENTIMETERS, TWUN_MILLIMETERS})) {
        return Reply::Failure(TWCC_BADVALUE);
      }
      fUnits = static_cast<uint16_t>(value);
      return Reply::Success();
    case ICAP_XFERMECH:
      if (!among({TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY})) return Reply::Failure(TWCC_BADVALUE);
      fXferMech = static_cast<uint16_t>(value);
      return Reply::Success();
    case ICAP_IMAGEFILEFORMAT:
      if (!korvel::source::IsFileFormat(static_cast<uint16_t>(value)) ||
          value != static_cast<uint16_t>(value)) {
        return Reply::Failure(TWCC_BADVALUE);
      }
      fFileFormat = static_cast<uint16_t>(value);
      return Reply::Success();
    case ICAP_PIXELTYPE:
      if (!InRange<uint16_t>(value)) return Reply::Failure(TWCC_BADVALUE);
      return FromTaken(fScan.SetPixelType(*InRange<uint16_t>(value)));
    case ICAP_BITDEPTH:
      if (!InRange<uint16_t>(value)) return Reply::Failure(TWCC_BADVALUE);
      return FromTaken(fScan.SetBitDepth(*InRange<uint16_t>(value)));
    case ICAP_XRESOLUTION:
      return FromTaken(fScan.SetResolution(Axis::horizontal, value));
    case ICAP_YRESOLUTION:
      return FromTaken(fScan.SetResolution(Axis::vertical, value));
    default:
      break;
  }
  const char* name = NumericOption(cap);
  const OptionInfo* option = name != nullptr ? fScan.Options().Active(name) : nullptr;
  if (option == nullptr) return Reply::Failure(TWCC_CAPUNSUPPORTED);
  if (option->type != SANE_TYPE_FIXED && !InRange<SANE_Word>(std::round(value))) {
    return Reply::Failure(TWCC_BADVALUE);
  }
  const SANE_Word word =
      option->type == SANE_TYPE_FIXED ? ToFixed(value) : *InRange<SANE_Word>(std::round(value));
  const SetOutcome outcome = fScan.Options().SetWord(name, word);
  if (!outcome.Good()) return Reply::Failure(TWCC_BADVALUE);
  return outcome.Inexact() ? Reply::Code(TWRC_CHECKSTATUS) : Reply::Success();
}

}  // namespace ksane
