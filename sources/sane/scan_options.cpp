/*
 * Translates between TWAIN's terms (pixel types, bits per pixel, inches) and the SANE options for
 * mode, depth, resolution, source and scan edges. Getters read the current option values; where
 * mode or depth does not settle the pixel format, they ask the worker for the frame parameters.
 * Setters, apart from the one for the source, read the result back and answer exact, or changed
 * when the device settled on something else. Order matters to callers: bits per pixel depend on
 * the pixel type, and edges given in pixels depend on the resolution, so type and resolution are
 * set first.
 */
#include "sources/sane/scan_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "sources/sane/image_shape.h"
#include "sources/sane/sane_client.h"
#include "twain/protocol/twain_protocol.h"

namespace ksane {
namespace {

using namespace twain;

constexpr double kMillimetresPerInch = 25.4;
// Edges closer than this, in inches, are the same edge.
constexpr double kEdgeTolerance = 0.001;

// The lambda takes an unsigned char because tolower is undefined for the negative values a plain
// char can hold.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool Contains(const std::string& text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view part) { return text.find(part) != std::string::npos; });
}

// A fixed-point word has 16 fraction bits, so 98304 reads as 1.5; an integer option's word is the
// number itself.
double NumberOf(const OptionInfo& option, SANE_Word value) {
  return option.type == SANE_TYPE_FIXED ? FromFixed(value) : value;
}

// Integer options take the nearest whole number, so 299.6 becomes 300; the clamp keeps the result
// within a 32-bit word.
SANE_Word WordOf(const OptionInfo& option, double value) {
  if (option.type == SANE_TYPE_FIXED) return ToFixed(value);
  return static_cast<SANE_Word>(
      std::clamp<double>(std::lround(value), -2147483647.0, 2147483647.0));
}

// The smallest and largest value the option's constraint allows.
std::optional<std::pair<SANE_Word, SANE_Word>> Limits(const OptionInfo& option) {
  if (option.constraint == SANE_CONSTRAINT_RANGE) {
    return std::pair{option.range.min, option.range.max};
  }
  if (option.constraint == SANE_CONSTRAINT_WORD_LIST && !option.words.empty()) {
    // The list is not assumed to be sorted, so both ends are searched for.
    const auto [low, high] = std::minmax_element(option.words.begin(), option.words.end());
    return std::pair{*low, *high};
  }
  return std::nullopt;
}

uint16_t SamplesOf(uint16_t pixelType) { return pixelType == TWPT_RGB ? 3 : 1; }

}  // namespace

// The order of the tests decides names that match more than one list: "Color Halftone" is color
// and "Gray Halftone" is gray, not lineart.
ModeKind ClassifyMode(std::string_view mode) {
  const std::string m = Lower(mode);
  if (Contains(m, {"color", "colour", "rgb"})) return ModeKind::color;
  if (Contains(m, {"gray", "grey"})) return ModeKind::gray;
  if (Contains(m, {"lineart", "line art", "binary", "halftone", "mono", "black", "bw", "threshold",
                   "dither"})) {
    return ModeKind::lineart;
  }
  return ModeKind::other;
}

// "ADF Duplex" matches both lists, so duplex is tested first. A name that matches neither counts
// as flatbed.
SourceKind ClassifySource(std::string_view source) {
  const std::string s = Lower(source);
  if (Contains(s, {"duplex"})) return SourceKind::duplex;
  if (Contains(s, {"adf", "feeder", "automatic document"})) return SourceKind::feeder;
  return SourceKind::flatbed;
}

// The axis's own option wins over the shared one. With only "resolution" active, both axes use it,
// so setting one sets the other.
const OptionInfo* ScanOptions::ResolutionOption(Axis axis) const {
  const OptionInfo* own =
      fOptions.Active(axis == Axis::horizontal ? "x-resolution" : "y-resolution");
  const OptionInfo* option = own != nullptr ? own : fOptions.Active("resolution");
  if (option == nullptr || (option->type != SANE_TYPE_INT && option->type != SANE_TYPE_FIXED)) {
    return nullptr;
  }
  return option;
}

std::optional<double> ScanOptions::Resolution(Axis axis) const {
  const OptionInfo* option = ResolutionOption(axis);
  if (option == nullptr) return std::nullopt;
  const auto word = fOptions.Word(*option);
  if (!word) return std::nullopt;
  return NumberOf(*option, *word);
}

Taken ScanOptions::SetResolution(Axis axis, double dpi) {
  const OptionInfo* option = ResolutionOption(axis);
  if (option == nullptr || dpi <= 0) return Taken::refused;
  if (!fOptions.SetWord(option->name, WordOf(*option, dpi)).Good()) return Taken::refused;
  const auto now = Resolution(axis);
  // Read back because the device may pick another value: 300 asked and 400 kept gives changed. The
  // margin absorbs fixed-point rounding, whose step is 1/65536.
  return now && std::fabs(*now - dpi) < 0.005 ? Taken::exact : Taken::changed;
}

std::optional<std::string> ScanOptions::ModeName(ModeKind kind) const {
  const OptionInfo* mode = fOptions.Active("mode");
  if (mode == nullptr) return std::nullopt;
  for (const std::string& name : mode->strings) {
    if (ClassifyMode(name) == kind) return name;
  }
  return std::nullopt;
}

std::vector<SANE_Word> ScanOptions::Depths() const {
  const OptionInfo* depth = fOptions.Active("depth");
  if (depth == nullptr || depth->type != SANE_TYPE_INT) return {};
  if (depth->constraint == SANE_CONSTRAINT_WORD_LIST) return depth->words;
  const auto now = fOptions.Word(*depth);
  // Without a list, the depth in use is the one value reported, even when the constraint is a
  // range.
  return now ? std::vector<SANE_Word>{*now} : std::vector<SANE_Word>{};
}

std::optional<SANE_Parameters> ScanOptions::Parameters() const {
  SANE_Parameters parameters{};
  if (korvel::saneworker::GetParameters(fHandle, &parameters) != SANE_STATUS_GOOD)
    return std::nullopt;
  return parameters;
}

std::vector<uint16_t> ScanOptions::PixelTypes() const {
  std::vector<uint16_t> types;
  const auto add = [&](uint16_t type) {
    if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  };
  const std::vector<SANE_Word> depths = Depths();
  // Gray at depth 1 counts as black and white, so a gray mode with depths 1 and 8 offers both
  // types even without a lineart mode.
  const bool oneBit = std::find(depths.begin(), depths.end(), 1) != depths.end();
  if (const OptionInfo* mode = fOptions.Active("mode")) {
    for (const std::string& name : mode->strings) {
      switch (ClassifyMode(name)) {
        case ModeKind::lineart:
          add(TWPT_BW);
          break;
        case ModeKind::gray:
          if (oneBit) add(TWPT_BW);
          add(TWPT_GRAY);
          break;
        case ModeKind::color:
          add(TWPT_RGB);
          break;
        case ModeKind::other:
          break;
      }
    }
  }
  // No mode has a recognized name, so the type in use is all that can be offered.
  if (types.empty()) {
    if (const auto now = PixelType()) add(*now);
  }
  std::sort(types.begin(), types.end());
  return types;
}

std::optional<uint16_t> ScanOptions::PixelType() const {
  const OptionInfo* mode = fOptions.Active("mode");
  const auto name = mode != nullptr ? fOptions.Text(*mode) : std::nullopt;
  const ModeKind kind = name ? ClassifyMode(*name) : ModeKind::other;
  const OptionInfo* depth = fOptions.Active("depth");
  const auto bits = depth != nullptr ? fOptions.Word(*depth) : std::nullopt;
  switch (kind) {
    case ModeKind::lineart:
      return TWPT_BW;
    case ModeKind::gray:
      return bits && *bits == 1 ? TWPT_BW : TWPT_GRAY;
    case ModeKind::color:
      return TWPT_RGB;
    case ModeKind::other:
      break;
  }
  // With no mode, or one whose name is not recognized, the type comes from the frame parameters,
  // at the cost of a call to the worker.
  const auto parameters = Parameters();
  if (!parameters) return std::nullopt;
  const ShapeCheck shape = CheckParameters(*parameters);
  if (!shape.shape) return std::nullopt;
  return shape.shape->pixelType;
}

Taken ScanOptions::SetPixelType(uint16_t pixelType) {
  const std::vector<uint16_t> offered = PixelTypes();
  if (std::find(offered.begin(), offered.end(), pixelType) == offered.end()) return Taken::refused;
  // Returns before an option is touched. A type known only from the frame parameters, with no mode
  // name to set for it, also ends here.
  if (PixelType() == pixelType) return Taken::exact;
  const ModeKind kind = pixelType == TWPT_RGB    ? ModeKind::color
                        : pixelType == TWPT_GRAY ? ModeKind::gray
                                                 : ModeKind::lineart;
  std::optional<std::string> mode = ModeName(kind);
  // Without a lineart mode, black and white is made from the gray mode at depth 1.
  const bool grayAsLineart = kind == ModeKind::lineart && !mode;
  if (grayAsLineart) mode = ModeName(ModeKind::gray);
  if (!mode || !fOptions.SetText("mode", *mode).Good()) return Taken::refused;
  if (grayAsLineart) {
    // Success is judged by the read-back at the end, which gives changed if the depth stayed above
    // 1.
    fOptions.SetWord("depth", 1);
  } else if (kind != ModeKind::lineart) {
    // One bit is lineart: grey and colour take the smallest depth above it.
    const OptionInfo* depth = fOptions.Active("depth");
    // Read after the mode is set, since a new mode can alter the depth. With depths 1, 8 and 16
    // and 1 in use, gray moves to 8.
    const auto bits = depth != nullptr ? fOptions.Word(*depth) : std::nullopt;
    if (bits && *bits == 1) {
      std::vector<SANE_Word> depths = Depths();
      std::sort(depths.begin(), depths.end());
      const auto above =
          std::find_if(depths.begin(), depths.end(), [](SANE_Word d) { return d > 1; });
      if (above != depths.end()) fOptions.SetWord("depth", *above);
    }
  }
  return PixelType() == pixelType ? Taken::exact : Taken::changed;
}

std::vector<uint16_t> ScanOptions::BitDepths() const {
  const auto type = PixelType();
  if (!type) return {};
  if (*type == TWPT_BW) return {1};
  std::vector<uint16_t> bits;
  for (const SANE_Word depth : Depths()) {
    // The list is in bits per pixel: depths 8 and 16 become 24 and 48 in color. Depth 1 is left to
    // black and white.
    if (depth > 1 && depth <= 16) bits.push_back(static_cast<uint16_t>(depth * SamplesOf(*type)));
  }
  if (bits.empty()) {
    if (const auto now = BitDepth()) bits.push_back(*now);
  }
  std::sort(bits.begin(), bits.end());
  return bits;
}

std::optional<uint16_t> ScanOptions::BitDepth() const {
  const auto type = PixelType();
  if (!type) return std::nullopt;
  if (*type == TWPT_BW) return 1;
  const OptionInfo* depth = fOptions.Active("depth");
  // The option counts bits per sample, so 8 in color gives 24. A depth outside 2 to 16 is passed
  // over in favor of the frame parameters.
  if (const auto bits = depth != nullptr ? fOptions.Word(*depth) : std::nullopt;
      bits && *bits > 1 && *bits <= 16) {
    return static_cast<uint16_t>(*bits * SamplesOf(*type));
  }
  const auto parameters = Parameters();
  if (!parameters) return std::nullopt;
  const ShapeCheck shape = CheckParameters(*parameters);
  if (!shape.shape) return std::nullopt;
  return static_cast<uint16_t>(shape.shape->BitsPerPixel());
}

Taken ScanOptions::SetBitDepth(uint16_t bitsPerPixel) {
  const std::vector<uint16_t> offered = BitDepths();
  if (std::find(offered.begin(), offered.end(), bitsPerPixel) == offered.end())
    return Taken::refused;
  if (BitDepth() == bitsPerPixel) return Taken::exact;
  const auto type = PixelType();
  // Back to bits per sample: 48 in color asks for depth 16, and 8 in gray stays 8.
  const SANE_Word depth = bitsPerPixel / SamplesOf(type.value_or(TWPT_GRAY));
  if (!fOptions.SetWord("depth", depth).Good()) return Taken::refused;
  return BitDepth() == bitsPerPixel ? Taken::exact : Taken::changed;
}

// Millimetres convert directly, 215.9 being 8.5 inches. Pixels need the axis's resolution: 2550 at
// 300 dpi is also 8.5. Another unit gives no length.
std::optional<double> ScanOptions::Length(const OptionInfo& option, SANE_Word value,
                                          Axis axis) const {
  const double number = NumberOf(option, value);
  if (option.unit == SANE_UNIT_MM) return number / kMillimetresPerInch;
  if (option.unit == SANE_UNIT_PIXEL) {
    const auto dpi = Resolution(axis);
    if (!dpi || *dpi <= 0) return std::nullopt;
    return number / *dpi;
  }
  return std::nullopt;
}

// The inverse of Length. A pixel edge is worked out at the resolution now set, so 8.5 inches is
// 2550 at 300 dpi but 5100 at 600.
std::optional<SANE_Word> ScanOptions::ToOptionValue(const OptionInfo& option, double inches,
                                                    Axis axis) const {
  if (option.unit == SANE_UNIT_MM) return WordOf(option, inches * kMillimetresPerInch);
  if (option.unit == SANE_UNIT_PIXEL) {
    const auto dpi = Resolution(axis);
    if (!dpi || *dpi <= 0) return std::nullopt;
    return WordOf(option, inches * *dpi);
  }
  return std::nullopt;
}

std::optional<double> ScanOptions::Edge(std::string_view name, Axis axis) const {
  const OptionInfo* option = fOptions.Active(name);
  if (option == nullptr || option->type == SANE_TYPE_STRING) return std::nullopt;
  const auto word = fOptions.Word(*option);
  if (!word) return std::nullopt;
  return Length(*option, *word, axis);
}

// The far limit of a bottom-right edge, the near one of a top-left edge.
std::optional<double> ScanOptions::EdgeLimit(std::string_view name, Axis axis) const {
  const OptionInfo* option = fOptions.Active(name);
  if (option == nullptr || option->type == SANE_TYPE_STRING) return std::nullopt;
  const auto limits = Limits(*option);
  if (!limits) return std::nullopt;
  // With a range of 0 to 215.9 mm on both, "br-x" gives 8.5 inches and "tl-x" gives 0.
  return Length(*option, name.substr(0, 2) == "br" ? limits->second : limits->first, axis);
}

std::optional<Frame> ScanOptions::Area() const {
  const auto right = EdgeLimit("br-x", Axis::horizontal);
  const auto bottom = EdgeLimit("br-y", Axis::vertical);
  if (!right || !bottom) return std::nullopt;
  // A missing near limit counts as 0, but without both far limits there is no area to report.
  return Frame{EdgeLimit("tl-x", Axis::horizontal).value_or(0),
               EdgeLimit("tl-y", Axis::vertical).value_or(0), *right, *bottom};
}

std::optional<Frame> ScanOptions::CurrentFrame() const {
  const auto left = Edge("tl-x", Axis::horizontal);
  const auto top = Edge("tl-y", Axis::vertical);
  const auto right = Edge("br-x", Axis::horizontal);
  const auto bottom = Edge("br-y", Axis::vertical);
  if (!left || !top || !right || !bottom) return std::nullopt;
  return Frame{*left, *top, *right, *bottom};
}

Taken ScanOptions::SetFrame(const Frame& frame) {
  // The negated comparisons refuse a NaN edge as well as an empty or reversed frame.
  if (!(frame.right > frame.left) || !(frame.bottom > frame.top)) return Taken::refused;
  struct EdgeValue {
    const char* name;
    double inches;
    Axis axis;
  };
  const EdgeValue edges[] = {{"tl-x", frame.left, Axis::horizontal},
                             {"tl-y", frame.top, Axis::vertical},
                             {"br-x", frame.right, Axis::horizontal},
                             {"br-y", frame.bottom, Axis::vertical}};
  for (const EdgeValue& edge : edges) {
    // Looked up again for each edge, since setting one option can change others.
    const OptionInfo* option = fOptions.Active(edge.name);
    if (option == nullptr) return Taken::refused;
    const auto value = ToOptionValue(*option, edge.inches, edge.axis);
    if (!value || !fOptions.SetWord(edge.name, *value).Good()) return Taken::refused;
  }
  const auto now = CurrentFrame();
  if (!now) return Taken::refused;
  // Rounding to whole pixels can exceed the tolerance: at 300 dpi, 8.505 inches lands about 0.0017
  // away, so the frame counts as changed.
  const bool same = std::fabs(now->left - frame.left) < kEdgeTolerance &&
                    std::fabs(now->top - frame.top) < kEdgeTolerance &&
                    std::fabs(now->right - frame.right) < kEdgeTolerance &&
                    std::fabs(now->bottom - frame.bottom) < kEdgeTolerance;
  return same ? Taken::exact : Taken::changed;
}

bool ScanOptions::HasFeeder() const {
  const OptionInfo* source = fOptions.Active("source");
  if (source == nullptr) return false;
  // Duplex implies a feeder, so a device listing only "Flatbed" and "ADF Duplex" has one.
  return std::any_of(source->strings.begin(), source->strings.end(),
                     [](const std::string& s) { return ClassifySource(s) != SourceKind::flatbed; });
}

bool ScanOptions::HasDuplex() const {
  const OptionInfo* source = fOptions.Active("source");
  if (source == nullptr) return false;
  return std::any_of(source->strings.begin(), source->strings.end(),
                     [](const std::string& s) { return ClassifySource(s) == SourceKind::duplex; });
}

bool ScanOptions::FeederSelected() const {
  const OptionInfo* source = fOptions.Active("source");
  const auto now = source != nullptr ? fOptions.Text(*source) : std::nullopt;
  // Without a source option, or a value to read from it, the feeder counts as not selected.
  return now && ClassifySource(*now) != SourceKind::flatbed;
}

bool ScanOptions::DuplexSelected() const {
  const OptionInfo* source = fOptions.Active("source");
  const auto now = source != nullptr ? fOptions.Text(*source) : std::nullopt;
  return now && ClassifySource(*now) == SourceKind::duplex;
}

Taken ScanOptions::SelectSource(bool feeder, bool duplex) {
  const OptionInfo* source = fOptions.Active("source");
  if (source == nullptr) return Taken::refused;
  // Duplex is ignored unless the feeder is wanted. The kind must match exactly: a duplex request
  // is refused, not lowered to a one-sided feeder.
  const SourceKind wanted = !feeder  ? SourceKind::flatbed
                            : duplex ? SourceKind::duplex
                                     : SourceKind::feeder;
  const auto entry =
      std::find_if(source->strings.begin(), source->strings.end(),
                   [&](const std::string& s) { return ClassifySource(s) == wanted; });
  if (entry == source->strings.end()) return Taken::refused;
  // Copied so that the name passed on does not refer into the list of the option being set.
  const std::string name = *entry;
  return fOptions.SetText("source", name).Good() ? Taken::exact : Taken::refused;
}

}  // namespace ksane
