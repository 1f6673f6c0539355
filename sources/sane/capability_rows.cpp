/*
 * Builds the capability rows of a SANE device as sets of closures over its scan options. A row
 * asks the device anew each time it is read, so a change of one option shows at once in the
 * others; values without an option behind them live in SourceSettings. Small builders at the top
 * make the common kinds of row, and CapabilityRows lists them and notes the opening values as
 * defaults. Lengths are inches inside and are converted at the edge, and the outcome of a device
 * set passes through AppliedOf.
 */
#include "sources/sane/capability_rows.h"

#include <cmath>
#include <limits>
#include <string>

#include "sources/kit/common_rows.h"

namespace ksane {
namespace {

using namespace twain;
using korvel::source::Applied;
using korvel::source::CapValue;
using korvel::source::Choices;
using korvel::source::FrameValue;
using korvel::source::Shape;

// The two answers CAP_DUPLEX gives here; a device with a duplex source is reported as one-pass.
constexpr uint16_t kDuplexNone = 0;
constexpr uint16_t kDuplexOnePass = 1;

// A number from the application in the range of the type a setting takes
// (cut to a whole number), else nothing: converting one outside is undefined.
template <class Int>
std::optional<Int> InRange(double value) {
  // The test is written as a negated "inside" so that NaN, which fails every comparison, is
  // refused too. The upper bound is max + 1, exclusive, because the cut to a whole number comes
  // later: for uint16_t 65535.9 passes and becomes 65535, while 65536 is refused.
  if (!(value >= double(std::numeric_limits<Int>::min()) &&
        value < double(std::numeric_limits<Int>::max()) + 1.0)) {
    return std::nullopt;
  }
  return static_cast<Int>(value);
}

// Numbers of all item types travel as double, which holds every 16-bit and 32-bit integer exactly;
// the frame part stays empty.
CapValue Number(double value) { return CapValue{value, {}}; }

std::vector<double> Numbers(const std::vector<uint16_t>& values) {
  return {values.begin(), values.end()};
}

// A SANE_Word holds either a plain integer or a 16.16 fixed-point number, and only the option's
// type tells which. The word 65536 is 1.0 for SANE_TYPE_FIXED and 65536 for SANE_TYPE_INT.
double NumberOf(const OptionInfo& option, SANE_Word value) {
  return option.type == SANE_TYPE_FIXED ? FromFixed(value) : value;
}

// A number option with a value to read, else null.
const OptionInfo* NumberOption(const OptionSet& options, const OptionInfo* option) {
  if (option == nullptr || (option->type != SANE_TYPE_INT && option->type != SANE_TYPE_FIXED)) {
    return nullptr;
  }
  // The pointer is handed back only if the value can be read now, so a row built on it never
  // counts as present without a value.
  return options.Word(*option) ? option : nullptr;
}

// A number option's constraint as TWAIN sees it: a range, a list or one value.
Choices ConstraintOf(const OptionInfo& option) {
  // An option that cannot be set shows just its current value, whatever constraint it declares.
  if (!option.Settable()) return Choices{{}, 0, 0, 1, Shape::oneValue};
  if (option.constraint == SANE_CONSTRAINT_RANGE) {
    // SANE uses a quant of 0 for a range without steps, but the range handed on needs a step above
    // zero, so 1 takes its place.
    const double quant = NumberOf(option, option.range.quant);
    return Choices{{},
                   NumberOf(option, option.range.min),
                   NumberOf(option, option.range.max),
                   quant > 0 ? quant : 1,
                   Shape::range};
  }
  if (option.constraint == SANE_CONSTRAINT_WORD_LIST) {
    Choices choices{{}, 0, 0, 1, Shape::enumeration};
    // A SANE word list starts with its length; here `words` is read as values from the first
    // element on.
    for (const SANE_Word w : option.words) choices.items.push_back(NumberOf(option, w));
    return choices;
  }
  return Choices{{}, 0, 0, 1, Shape::oneValue};
}

// A value the image always has: TWAIN's name for what the rows carry.
CapabilityRow Only(uint16_t cap, uint16_t value) {
  return CapabilityRow{cap,
                       TWTY_UINT16,
                       Shape::enumeration,
                       [value](const SourceSettings&) { return Choices{{double(value)}}; },
                       [value](const SourceSettings&) { return Number(value); },
                       [](SourceSettings&, const CapValue&) { return true; },
                       {}};
}

// A row without choices and without a setter, for values the application can only read. Leaving
// `active` empty makes the row present at all times.
CapabilityRow Reported(uint16_t cap, uint16_t itemType,
                       std::function<CapValue(const SourceSettings&)> get,
                       std::function<bool(const SourceSettings&)> active = {}) {
  CapabilityRow row{cap, itemType, Shape::oneValue, {}, std::move(get), {}, {}};
  row.active = std::move(active);
  return row;
}

// A capability on the device's side: present while `active`, set by the device.
CapabilityRow OnDevice(uint16_t cap, uint16_t itemType, Shape shape,
                       std::function<bool(const SourceSettings&)> active,
                       std::function<Choices(const SourceSettings&)> choices,
                       std::function<CapValue(const SourceSettings&)> get,
                       std::function<Applied(SourceSettings&, const CapValue&)> apply) {
  // The plain setter stays empty because `apply` takes its place: it can tell a rounded value from
  // an exact one, which a bool cannot.
  CapabilityRow row{cap, itemType, shape, std::move(choices), std::move(get), {}, {}};
  row.active = std::move(active);
  row.apply = std::move(apply);
  return row;
}

// ICAP_PIXELTYPE and ICAP_BITDEPTH: a list of 16-bit values of the device.
CapabilityRow DeviceChoice(uint16_t cap, std::function<std::vector<uint16_t>()> offered,
                           std::function<std::optional<uint16_t>()> current,
                           std::function<Taken(uint16_t)> take) {
  return OnDevice(
      cap, TWTY_UINT16, Shape::enumeration,
      [offered](const SourceSettings&) { return !offered().empty(); },
      [offered](const SourceSettings&) { return Choices{Numbers(offered())}; },
      [offered, current](const SourceSettings&) {
        // When the device's present mode matches no TWAIN value, the first offered one is shown,
        // so the current value is still one of the list. The 0 is for an empty list, where front()
        // would be undefined.
        const auto now = current();
        if (now) return Number(*now);
        const std::vector<uint16_t> all = offered();
        return Number(all.empty() ? 0 : all.front());
      },
      [take](SourceSettings&, const CapValue& v) {
        // The number is cut, not rounded, before the device sees it: 8.7 asks for 8, and 70000 is
        // refused without asking.
        const auto value = InRange<uint16_t>(v.number);
        return value ? AppliedOf(take(*value)) : Applied::refused;
      });
}

// A number option as it stands, found by `find` each time it is asked.
CapabilityRow NumberRow(uint16_t cap, ScanOptions& scan, std::function<const OptionInfo*()> find,
                        std::function<Applied(const OptionInfo&, double)> take) {
  // The closures keep a reference to the option set but look the option itself up by `find` on
  // each call, because a pointer kept from an earlier call might no longer match the device's
  // options after a set.
  OptionSet& options = scan.Options();
  return OnDevice(
      cap, TWTY_FIX32, Shape::range,
      [&options, find](const SourceSettings&) { return NumberOption(options, find()) != nullptr; },
      [find](const SourceSettings&) {
        // Each closure checks for a missing option itself, so it stays harmless if called while
        // the row is inactive: no choices, the value 0, or a refusal.
        const OptionInfo* option = find();
        return option != nullptr ? ConstraintOf(*option) : Choices{};
      },
      [&options, find](const SourceSettings&) {
        const OptionInfo* option = find();
        const auto word = option != nullptr ? options.Word(*option) : std::nullopt;
        return Number(word ? NumberOf(*option, *word) : 0);
      },
      [find, take](SourceSettings&, const CapValue& v) {
        const OptionInfo* option = find();
        return option != nullptr ? take(*option, v.number) : Applied::refused;
      });
}

// The option passed to the setter goes unused, since SetResolution finds its option by the axis.
CapabilityRow Resolution(ScanOptions& scan, uint16_t cap, Axis axis) {
  return NumberRow(
      cap, scan, [&scan, axis] { return scan.ResolutionOption(axis); },
      [&scan, axis](const OptionInfo&, double dpi) {
        return AppliedOf(scan.SetResolution(axis, dpi));
      });
}

// An option the device names, set as a word of its type.
CapabilityRow NamedNumber(ScanOptions& scan, uint16_t cap, const char* name) {
  OptionSet& options = scan.Options();
  return NumberRow(
      cap, scan, [&options, name] { return options.Active(name); },
      [&options, name](const OptionInfo& option, double value) {
        const bool fixed = option.type == SANE_TYPE_FIXED;
        // An integer option gets the nearest whole number, 127.6 becoming 128, and a number that
        // no SANE_Word can hold is refused. A fixed-point option keeps its fraction and ignores
        // `whole`.
        const auto whole = InRange<SANE_Word>(std::round(value));
        if (!fixed && !whole) return Applied::refused;
        const SetOutcome outcome = options.SetWord(name, fixed ? ToFixed(value) : *whole);
        if (!outcome.Good()) return Applied::refused;
        // The device may store another value than the one sent; that is reported as rounded, so
        // the application knows to read it back.
        return outcome.Inexact() ? Applied::rounded : Applied::exact;
      });
}

CapabilityRow PhysicalSize(ScanOptions& scan, uint16_t cap, bool width) {
  return Reported(
      cap, TWTY_FIX32,
      [&scan, width](const SourceSettings& s) {
        // The size is the extent of the scan area, not its far edge: an area from 0.5 to 9 inches
        // is 8.5 wide, or 215.9 in millimetres.
        const Frame area = scan.Area().value_or(Frame{});
        return Number(ToUnits(s.units, width ? area.right - area.left : area.bottom - area.top));
      },
      [&scan](const SourceSettings&) { return scan.Area().has_value(); });
}

CapabilityRow Frames(ScanOptions& scan, std::optional<Frame> opening) {
  CapabilityRow row = OnDevice(
      ICAP_FRAMES, TWTY_FRAME, Shape::oneValue,
      [&scan](const SourceSettings&) { return scan.CurrentFrame().has_value(); }, {},
      [&scan](const SourceSettings& s) {
        return CapValue(FrameInUnits(s.units, scan.CurrentFrame()).value_or(FrameValue{}));
      },
      [&scan](SourceSettings& s, const CapValue& v) {
        return AppliedOf(scan.SetFrame(FrameFromUnits(s.units, v.frame)));
      });
  // The default is computed on each call instead of being noted once, because the unit may change
  // after opening. An opening frame 8.5 inches wide has to read 21.59 once the unit is
  // centimetres; a stored copy would still say 8.5.
  row.defaultValue = [&scan, opening](const SourceSettings& s) {
    return CapValue(
        FrameInUnits(s.units, opening ? opening : scan.CurrentFrame()).value_or(FrameValue{}));
  };
  return row;
}

CapabilityRow FeederEnabled(ScanOptions& scan) {
  return OnDevice(
      CAP_FEEDERENABLED, TWTY_BOOL, Shape::oneValue,
      [&scan](const SourceSettings&) { return scan.HasFeeder(); }, {},
      [&scan](const SourceSettings&) { return Number(scan.FeederSelected()); },
      [&scan](SourceSettings& s, const CapValue& v) {
        // Turning the feeder on also takes up a duplex wish noted while the flatbed was selected.
        return AppliedOf(scan.SelectSource(v.number != 0, s.duplexWanted));
      });
}

CapabilityRow DuplexEnabled(ScanOptions& scan) {
  return OnDevice(
      CAP_DUPLEXENABLED, TWTY_BOOL, Shape::oneValue,
      [&scan](const SourceSettings&) { return scan.HasDuplex(); }, {},
      [&scan](const SourceSettings& s) {
        return Number(scan.FeederSelected() ? scan.DuplexSelected() : s.duplexWanted);
      },
      [&scan](SourceSettings& s, const CapValue& v) {
        // With the flatbed selected there is no duplex source to switch to, so the wish is only
        // noted and counts as taken; FeederEnabled passes it on later. With the feeder selected
        // the source is switched at once.
        s.duplexWanted = v.number != 0;
        if (!scan.FeederSelected()) return Applied::exact;
        return AppliedOf(scan.SelectSource(true, s.duplexWanted));
      });
}

// The answer is 1 whatever is set: the setter of a settable row accepts the request and stores
// nothing.
CapabilityRow Always(uint16_t cap, bool settable) {
  CapabilityRow row = Reported(cap, TWTY_BOOL, [](const SourceSettings&) { return Number(1); });
  if (settable) row.set = [](SourceSettings&, const CapValue&) { return true; };
  return row;
}

// Rows keep the value they held at opening as their default.
std::vector<CapabilityRow> WithOpeningDefaults(std::vector<CapabilityRow> rows,
                                               const SourceSettings& settings) {
  for (CapabilityRow& row : rows) {
    // Frames brings its own default and is passed over. An inactive row is passed over as well,
    // because reading it now would note a placeholder as the default.
    if (row.defaultValue || (row.active && !row.active(settings))) continue;
    // The value is read once, here, and captured by copy; later changes to the settings or the
    // device do not move it.
    row.defaultValue = [opening = row.get(settings)](const SourceSettings&) { return opening; };
  }
  return rows;
}

}  // namespace

double ToUnits(uint16_t units, double inches) {
  switch (units) {
    case TWUN_CENTIMETERS:
      return inches * 2.54;
    case TWUN_MILLIMETERS:
      return inches * 25.4;
    // Inches, and any unit not converted here, pass through unchanged.
    default:
      return inches;
  }
}

std::optional<FrameValue> FrameInUnits(uint16_t units, const std::optional<Frame>& frame) {
  if (!frame) return std::nullopt;
  return FrameValue{ToUnits(units, frame->left), ToUnits(units, frame->top),
                    ToUnits(units, frame->right), ToUnits(units, frame->bottom)};
}

Frame FrameFromUnits(uint16_t units, const FrameValue& f) {
  // One inch in the unit is the divisor, so this undoes FrameInUnits for the units ToUnits knows:
  // 21.59 centimetres divided by 2.54 is 8.5 inches.
  const double perInch = ToUnits(units, 1.0);
  return Frame{f.left / perInch, f.top / perInch, f.right / perInch, f.bottom / perInch};
}

Applied AppliedOf(Taken taken) {
  switch (taken) {
    case Taken::exact:
      return Applied::exact;
    case Taken::changed:
      return Applied::rounded;
    case Taken::refused:
      break;
  }
  // A value outside the enumeration ends here as well and counts as refused.
  return Applied::refused;
}

std::vector<CapabilityRow> CapabilityRows(ScanOptions& scan, const SourceSettings& settings) {
  OptionSet& options = scan.Options();
  // Built ahead of the list because Reported gives no setter and this one value can be set. The
  // flag is kept by the source and no device option is touched.
  CapabilityRow indicators = Reported(CAP_INDICATORS, TWTY_BOOL,
                                      [](const SourceSettings& s) { return Number(s.indicators); });
  indicators.set = [](SourceSettings& s, const CapValue& v) {
    s.indicators = v.number != 0;
    return true;
  };
  // The defaults are noted once the rows are complete, so `settings` must still hold its opening
  // values here. CAP_FEEDERLOADED in the list answers from the selected source; whether paper is
  // there shows only when a page is started.
  return WithOpeningDefaults(
      {
          korvel::source::rows::TransferCount(&SourceSettings::xferCount),
          std::move(indicators),
          Always(CAP_UICONTROLLABLE, false),
          Always(CAP_DEVICEONLINE, false),
          FeederEnabled(scan),
          Reported(
              CAP_FEEDERLOADED, TWTY_BOOL,
              [&scan](const SourceSettings&) { return Number(scan.FeederSelected()); },
              [&scan](const SourceSettings&) { return scan.HasFeeder(); }),
          Reported(
              CAP_DUPLEX, TWTY_UINT16,
              [&scan](const SourceSettings&) {
                return Number(scan.HasDuplex() ? kDuplexOnePass : kDuplexNone);
              },
              [&options](const SourceSettings&) { return options.Active("source") != nullptr; }),
          DuplexEnabled(scan),
          Only(ICAP_COMPRESSION, TWCP_NONE),
          DeviceChoice(
              ICAP_PIXELTYPE, [&scan] { return scan.PixelTypes(); },
              [&scan] { return scan.PixelType(); },
              [&scan](uint16_t v) { return scan.SetPixelType(v); }),
          korvel::source::rows::Listed(ICAP_UNITS,
                                       {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_MILLIMETERS},
                                       &SourceSettings::units),
          korvel::source::rows::Listed(ICAP_XFERMECH, {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY},
                                       &SourceSettings::xferMech),
          korvel::source::rows::Listed(
              ICAP_IMAGEFILEFORMAT,
              {korvel::source::kFileFormats.begin(), korvel::source::kFileFormats.end()},
              &SourceSettings::fileFormat),
          Only(ICAP_PIXELFLAVOR, TWPF_CHOCOLATE),
          Only(ICAP_PLANARCHUNKY, TWPC_CHUNKY),
          DeviceChoice(
              ICAP_BITDEPTH, [&scan] { return scan.BitDepths(); },
              [&scan] { return scan.BitDepth(); },
              [&scan](uint16_t v) { return scan.SetBitDepth(v); }),
          Resolution(scan, ICAP_XRESOLUTION, Axis::horizontal),
          Resolution(scan, ICAP_YRESOLUTION, Axis::vertical),
          PhysicalSize(scan, ICAP_PHYSICALWIDTH, true),
          PhysicalSize(scan, ICAP_PHYSICALHEIGHT, false),
          Frames(scan, scan.CurrentFrame()),
          Always(ICAP_UNDEFINEDIMAGESIZE, true),
          NamedNumber(scan, ICAP_BRIGHTNESS, "brightness"),
          NamedNumber(scan, ICAP_CONTRAST, "contrast"),
          NamedNumber(scan, ICAP_THRESHOLD, "threshold"),
      },
      settings);
}

}  // namespace ksane
