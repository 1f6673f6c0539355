/*
 * Reads text files of "key = value" lines into DeviceProfile objects that describe how a virtual
 * scanner looks and behaves. LoadProfiles finds the files and passes each to LoadProfile, which
 * has ParseProfile read the text and then checks or loads the glass image. ParseProfile first
 * collects the lines, then applies them over Defaults in the order of the Keys table, not of the
 * file, and ends with CheckWhole for rules that span keys. Parsers report a problem as a text, to
 * which the callers add file, line and key. One bad file costs only its own profile.
 */
#include "sources/virtual/device/profile.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>

#include "sources/virtual/device/profile_values.h"
#include "sources/virtual/device/twain_names.h"

namespace vscan {

namespace {

using Problem = std::optional<std::string>;
using Apply = std::function<Problem(DeviceProfile&, std::string_view)>;

// One key of the file and the function that checks its value and stores it in the profile. An
// empty Problem means the value was taken.
struct Key {
  std::string_view name;
  Apply apply;
};

// A word of the profile text and the number it stands for. The tables below must keep static
// lifetime, because the functions made by Choice, ChoiceList and DefaultChoice hold references to
// them.
struct Named {
  std::string_view name;
  uint16_t value;
};

constexpr std::array<Named, 4> kPixelTypes{{{"bw", twain::TWPT_BW},
                                            {"gray", twain::TWPT_GRAY},
                                            {"rgb", twain::TWPT_RGB},
                                            {"palette", twain::TWPT_PALETTE}}};
constexpr std::array<Named, 3> kTransfers{
    {{"native", twain::TWSX_NATIVE}, {"file", twain::TWSX_FILE}, {"memory", twain::TWSX_MEMORY}}};
constexpr std::array<Named, 4> kFileFormats{{{"bmp", twain::TWFF_BMP},
                                             {"tiff", twain::TWFF_TIFF},
                                             {"png", twain::TWFF_PNG},
                                             {"jpeg", twain::TWFF_JFIF}}};
constexpr std::array<Named, 3> kUnits{{{"inches", twain::TWUN_INCHES},
                                       {"centimeters", twain::TWUN_CENTIMETERS},
                                       {"pixels", twain::TWUN_PIXELS}}};
// In this table and the next three, the numbers are plain values that Choice casts to the type of
// the field, so they have to agree with what that field means by them.
constexpr std::array<Named, 3> kDuplex{{{"none", 0}, {"1pass", 1}, {"2pass", 2}}};
constexpr std::array<Named, 3> kActions{{{"scan", 0}, {"ok", 1}, {"cancel", 2}}};
constexpr std::array<Named, 2> kClosers{{{"user", 0}, {"owner", 1}}};
constexpr std::array<Named, 2> kBitDepthUnits{{{"pixel", 0}, {"channel", 1}}};
constexpr std::array<Named, 2> kPlanarChunky{
    {{"chunky", twain::TWPC_CHUNKY}, {"planar", twain::TWPC_PLANAR}}};
constexpr std::array<Named, 4> kContainers{{{"ONEVALUE", twain::TWON_ONEVALUE},
                                            {"ENUMERATION", twain::TWON_ENUMERATION},
                                            {"RANGE", twain::TWON_RANGE},
                                            {"ARRAY", twain::TWON_ARRAY}}};
constexpr std::array<Named, 2> kCompressions{
    {{"none", twain::TWCP_NONE}, {"packbits", twain::TWCP_PACKBITS}}};

// Appended in place: GCC 12 at -O3 misreads "'" + std::string as an overlapping copy.
std::string Quoted(std::string_view text) { return std::string("'").append(text).append("'"); }

// Lists the allowed words for an error text, such as "none, 1pass, 2pass" for kDuplex.
template <size_t N>
std::string Choices(const std::array<Named, N>& names) {
  std::string text;
  for (const Named& n : names) text += (text.empty() ? "" : ", ") + std::string(n.name);
  return text;
}

// The comparison is exact, so "RGB" does not match "rgb". Callers turn an empty result into an
// error that quotes the word.
template <size_t N>
std::optional<uint16_t> Lookup(const std::array<Named, N>& names, std::string_view text) {
  for (const Named& n : names) {
    if (n.name == text) return n.value;
  }
  return std::nullopt;
}

template <size_t N>
std::string_view NameOf(const std::array<Named, N>& names, uint16_t value) {
  for (const Named& n : names) {
    if (n.value == value) return n.name;
  }
  // Reached only for a value outside the table; the result is used in messages alone.
  return "?";
}

// A text in double quotes keeps its leading and trailing blanks.
template <class Field>
Key Text(std::string_view name, Field field) {
  return {name, [field](DeviceProfile& p, std::string_view v) -> Problem {
            // At least two characters are needed, so a lone quote stays as text instead of
            // counting as both the opening and the closing one. ParseProfile has already trimmed
            // the value, which is why blanks at the ends need the quotes.
            const bool quoted = v.size() >= 2 && v.front() == '"' && v.back() == '"';
            p.*field = std::string(quoted ? v.substr(1, v.size() - 2) : v);
            return std::nullopt;
          }};
}

template <class Field>
Key Bool(std::string_view name, Field field) {
  return {name, [field](DeviceProfile& p, std::string_view v) -> Problem {
            const auto b = ParseBool(v);
            if (!b) return Quoted(v) + " is not yes or no";
            p.*field = *b;
            return std::nullopt;
          }};
}

// Both bounds are inclusive. They must fit the type of the field, because the cast after the check
// would cut a larger number silently.
template <class Field>
Key Integer(std::string_view name, Field field, int64_t min, int64_t max) {
  return {name, [field, min, max](DeviceProfile& p, std::string_view v) -> Problem {
            const auto n = ParseInteger(v);
            if (!n) return Quoted(v) + " is not an integer";
            if (*n < min || *n > max) {
              return Quoted(v) + " is outside " + std::to_string(min) + ".." + std::to_string(max);
            }
            p.*field = static_cast<std::remove_reference_t<decltype(p.*field)>>(*n);
            return std::nullopt;
          }};
}

// Makes a key that takes one word of a fixed table. The cast turns the table's number into
// whatever type the field has, so one function serves all such keys.
template <class Field, size_t N>
Key Choice(std::string_view name, Field field, const std::array<Named, N>& names) {
  return {name, [field, &names](DeviceProfile& p, std::string_view v) -> Problem {
            const auto n = Lookup(names, v);
            if (!n) return Quoted(v) + " is not one of " + Choices(names);
            p.*field = static_cast<std::remove_reference_t<decltype(p.*field)>>(*n);
            return std::nullopt;
          }};
}

// Collects into a local list and assigns it only at the end, so a bad item leaves `out` as it was.
// The order of the text is kept, and ApplyPixelTypes relies on it when it takes the first type as
// the default.
template <size_t N>
Problem ParseChoiceList(const std::array<Named, N>& names, std::string_view v,
                        std::vector<uint16_t>& out) {
  std::vector<uint16_t> values;
  for (std::string_view item : SplitList(v)) {
    const auto n = Lookup(names, item);
    if (!n) return Quoted(item) + " is not one of " + Choices(names);
    if (std::find(values.begin(), values.end(), *n) != values.end()) {
      return Quoted(item) + " is listed twice";
    }
    values.push_back(*n);
  }
  if (values.empty()) return std::string("the list is empty");
  out = values;
  return std::nullopt;
}

template <size_t N>
Key ChoiceList(std::string_view name, std::vector<uint16_t> DeviceProfile::*field,
               const std::array<Named, N>& names) {
  return {name, [field, &names](DeviceProfile& p, std::string_view v) -> Problem {
            return ParseChoiceList(names, v, p.*field);
          }};
}

// Makes a key for a default that must be among the values the profile offers. The key of the
// offered list has to stand earlier in Keys; otherwise this would check against the built-in list
// and not the one from the file.
template <size_t N>
Key DefaultChoice(std::string_view name, uint16_t DeviceProfile::*field,
                  std::vector<uint16_t> DeviceProfile::*offered,
                  const std::array<Named, N>& names) {
  return {name, [field, offered, &names](DeviceProfile& p, std::string_view v) -> Problem {
            const auto n = Lookup(names, v);
            if (!n) return Quoted(v) + " is not one of " + Choices(names);
            const auto& list = p.*offered;
            // The word can be known and still be refused: with file_formats = bmp, the line
            // file_format = png ends here.
            if (std::find(list.begin(), list.end(), *n) == list.end()) {
              return Quoted(v) + " is not offered";
            }
            p.*field = *n;
            return std::nullopt;
          }};
}

Problem ParseFixedList(std::string_view v, std::vector<Fixed>& out) {
  // Starts from nothing, so the values of the file replace the defaults instead of adding to them.
  // On a bad item `out` is left partly filled, which does not matter to ParseProfile, as it then
  // gives up the whole profile.
  out.clear();
  for (std::string_view item : SplitList(v)) {
    const auto f = ParseFixed(item);
    if (!f || f->raw <= 0) return Quoted(item) + " is not a positive number";
    out.push_back(*f);
  }
  if (out.empty()) return std::string("the list is empty");
  return std::nullopt;
}

// Reads exactly `count` numbers. Zero is accepted because a frame may start at the edge, so
// callers that need more than 0 check that themselves.
Problem ParseFixedTuple(std::string_view v, size_t count, std::vector<Fixed>& out) {
  const auto items = SplitList(v);
  if (items.size() != count) return "expected " + std::to_string(count) + " numbers";
  out.clear();
  for (std::string_view item : items) {
    const auto f = ParseFixed(item);
    if (!f || f->raw < 0) return Quoted(item) + " is not a number of at least 0";
    out.push_back(*f);
  }
  return std::nullopt;
}

// Takes "width, height" and sets both fields together, after both have been checked.
template <class Field>
Key Size(std::string_view name, Field width, Field height) {
  return {name, [width, height](DeviceProfile& p, std::string_view v) -> Problem {
            std::vector<Fixed> values;
            if (auto problem = ParseFixedTuple(v, 2, values)) return problem;
            if (values[0].raw == 0 || values[1].raw == 0)
              return std::string("size must be above 0");
            p.*width = values[0];
            p.*height = values[1];
            return std::nullopt;
          }};
}

template <class Field>
Key FixedValue(std::string_view name, Field field) {
  return {name, [field](DeviceProfile& p, std::string_view v) -> Problem {
            const auto f = ParseFixed(v);
            if (!f || f->raw <= 0) return Quoted(v) + " is not a positive number";
            p.*field = *f;
            return std::nullopt;
          }};
}

// The bits per pixel, not per channel, that a pixel type may have. The first entry is the default
// depth, which ApplyPixelTypes and Defaults take with front(), so no list may be empty.
std::vector<uint16_t> StandardDepths(uint16_t pixelType) {
  switch (pixelType) {
    case twain::TWPT_BW:
      return {1};
    case twain::TWPT_GRAY:
      return {8, 16};
    case twain::TWPT_RGB:
      return {24, 48};
    default:
      return {8};
  }
}

// A range, when the profile has one, replaces the list altogether. With 50 to 1200 in steps of 25,
// 75 is offered since (75 - 50) % 25 is 0, and 80 is not. The step cannot be 0 in the division
// because the resolution_range key refuses it.
bool ResolutionOffered(const DeviceProfile& p, Fixed r, const std::vector<Fixed>& list) {
  if (p.resolutionRange) {
    const ResolutionRange& range = *p.resolutionRange;
    return r >= range.min && r <= range.max && (r.raw - range.min.raw) % range.step.raw == 0;
  }
  return std::find(list.begin(), list.end(), r) != list.end();
}

// The counterpart of DeviceProfile::Offer for keys that change an offer. The pointer goes into the
// vector and is void once pixelTypes is rebuilt.
PixelTypeOffer* MutableOffer(DeviceProfile& p, uint16_t pixelType) {
  for (auto& o : p.pixelTypes) {
    if (o.pixelType == pixelType) return &o;
  }
  return nullptr;
}

// Makes the key for the depths of one pixel type, which has to be offered already. Palette is not
// among the default types, so bit_depths_palette needs a pixel_types line that names it.
Key BitDepths(std::string_view name, uint16_t pixelType) {
  return {name, [pixelType](DeviceProfile& p, std::string_view v) -> Problem {
            PixelTypeOffer* offer = MutableOffer(p, pixelType);
            if (!offer) {
              return std::string(NameOf(kPixelTypes, pixelType)) + " is not among pixel_types";
            }
            const auto allowed = StandardDepths(pixelType);
            std::vector<uint16_t> depths;
            for (std::string_view item : SplitList(v)) {
              const auto n = ParseInteger(item);
              if (!n || std::find(allowed.begin(), allowed.end(), *n) == allowed.end()) {
                return Quoted(item) + " is not a bit depth of " +
                       std::string(NameOf(kPixelTypes, pixelType)) + " (bits per pixel)";
              }
              depths.push_back(static_cast<uint16_t>(*n));
            }
            if (depths.empty()) return std::string("the list is empty");
            offer->bitsPerPixel = depths;
            // The first depth listed becomes the default: "48, 24" for rgb starts at 48. The
            // bit_depth key is applied later and can still choose another for the default pixel
            // type.
            offer->defaultBitsPerPixel = depths.front();
            return std::nullopt;
          }};
}

// Rebuilds the offers with the standard depths, which discards earlier depths. The bit_depths keys
// and bit_depth therefore come after this one in Keys.
Problem ApplyPixelTypes(DeviceProfile& p, std::string_view v) {
  std::vector<uint16_t> types;
  if (auto problem = ParseChoiceList(kPixelTypes, v, types)) return problem;
  p.pixelTypes.clear();
  for (uint16_t t : types) {
    const auto depths = StandardDepths(t);
    p.pixelTypes.push_back(PixelTypeOffer{t, depths, depths.front()});
  }
  // RGB is the default wherever it is listed; without it the first type is, so "gray, bw" starts
  // in grey. The pixel_type key can override this.
  const bool hasRgb = std::find(types.begin(), types.end(), twain::TWPT_RGB) != types.end();
  p.defaultPixelType = hasRgb ? twain::TWPT_RGB : types.front();
  return std::nullopt;
}

// Unlike ParseChoiceList, this accepts a list without items and does not refuse repeated ones.
Problem ParseCapabilityList(std::string_view v, std::vector<uint16_t>& out) {
  out.clear();
  for (std::string_view item : SplitList(v)) {
    const auto code = CapabilityFromName(std::string(item));
    if (!code) return Quoted(item) + " is not a capability";
    out.push_back(*code);
  }
  return std::nullopt;
}

Key CapabilityList(std::string_view name, std::vector<uint16_t> DeviceProfile::*field) {
  return {name, [field](DeviceProfile& p, std::string_view v) -> Problem {
            return ParseCapabilityList(v, p.*field);
          }};
}

Problem ApplyRefusedCapabilities(DeviceProfile& p, std::string_view v) {
  // The word "all" sets a flag instead of filling the list, so capabilities that no list could
  // name are refused as well.
  p.refuseAllCapabilities = v == "all";
  if (p.refuseAllCapabilities) return std::nullopt;
  return ParseCapabilityList(v, p.refusedCapabilities);
}

// Reads two digits per byte, so "01ff" gives 1 and 255. An empty text or an odd number of digits
// is refused.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const auto n = ParseInteger("0x" + std::string(text.substr(i, 2)));
    if (!n) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(*n));
  }
  return bytes;
}

// Items "<capability> <container> <hex bytes>".
Problem ApplyRawAnswers(DeviceProfile& p, std::string_view v) {
  p.rawAnswers.clear();
  for (std::string_view item : SplitList(v)) {
    std::istringstream words{std::string(item)};
    std::string cap, container, hex, extra;
    // A missing word leaves `hex` empty, which ParseHexBytes refuses, so short items need no check
    // of their own. The attempt to read `extra` below catches items with too many words.
    words >> cap >> container >> hex;
    const auto code = CapabilityFromName(cap);
    const auto conType = Lookup(kContainers, container);
    const auto bytes = ParseHexBytes(hex);
    if (!code || !conType || !bytes || (words >> extra)) {
      return Quoted(item) + " is not <capability> <" + Choices(kContainers) + "> <hex bytes>";
    }
    p.rawAnswers.push_back(RawAnswer{*code, *conType, *bytes});
  }
  return std::nullopt;
}

// In the order they are applied: a key may check what earlier keys set.
const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = {
      Text("product_name", &DeviceProfile::productName),
      Text("manufacturer", &DeviceProfile::manufacturer),
      Text("product_family", &DeviceProfile::productFamily),
      Text("version_info", &DeviceProfile::versionInfo),
      Integer("version_major", &DeviceProfile::versionMajor, 0, 65535),
      Integer("version_minor", &DeviceProfile::versionMinor, 0, 65535),
      Bool("flatbed", &DeviceProfile::flatbed),
      Size("glass_size", &DeviceProfile::glassWidth, &DeviceProfile::glassHeight),
      Bool("feeder", &DeviceProfile::feeder),
      Size("feeder_size", &DeviceProfile::feederWidth, &DeviceProfile::feederHeight),
      Integer("feeder_pages", &DeviceProfile::feederPages, 0, 10000),
      Bool("feeder_enabled", &DeviceProfile::feederEnabledDefault),
      Choice("duplex", &DeviceProfile::duplex, kDuplex),
      {"resolutions",
       [](DeviceProfile& p, std::string_view v) -> Problem {
         return ParseFixedList(v, p.xResolutions);
       }},
      {"x_resolutions",
       [](DeviceProfile& p, std::string_view v) -> Problem {
         // Writes the same list as the resolutions key. If a file has both, this one replaces the
         // other because it is applied later.
         return ParseFixedList(v, p.xResolutions);
       }},
      {"y_resolutions",
       [](DeviceProfile& p, std::string_view v) -> Problem {
         // When this list stays empty, the resolution key and CheckWhole test the default
         // resolution against the x list only.
         return ParseFixedList(v, p.yResolutions);
       }},
      {"resolution_range",
       [](DeviceProfile& p, std::string_view v) -> Problem {
         std::vector<Fixed> values;
         if (auto problem = ParseFixedTuple(v, 3, values)) return problem;
         // The step is checked along with the bounds because ResolutionOffered divides by it.
         if (values[0].raw == 0 || values[1] < values[0] || values[2].raw == 0) {
           return std::string("expected minimum, maximum, step with 0 < minimum <= maximum");
         }
         p.resolutionRange = ResolutionRange{values[0], values[1], values[2]};
         return std::nullopt;
       }},
      {"resolution",
       [](DeviceProfile& p, std::string_view v) -> Problem {
         const auto f = ParseFixed(v);
         if (!f || f->raw <= 0) return Quoted(v) + " is not a positive number";
         if (!ResolutionOffered(p, *f, p.xResolutions) ||
             (!p.yResolutions.empty() && !ResolutionOffered(p, *f, p.yResolutions))) {
           return Quoted(v) + " is not an offered resolution";
         }
         p.defaultResolution = *f;
         return std::nullopt;
       }},
      {"pixel_types", ApplyPixelTypes},
      BitDepths("bit_depths_bw", twain::TWPT_BW),
      BitDepths("bit_depths_gray", twain::TWPT_GRAY),
      BitDepths("bit_depths_rgb", twain::TWPT_RGB),
      BitDepths("bit_depths_palette", twain::TWPT_PALETTE),
      {"pixel_type",
       [](DeviceProfile& p, std::string_view v) -> Problem {
         const auto t = Lookup(kPixelTypes, v);
         if (!t) return Quoted(v) + " is not one of " + Choices(kPixelTypes);
         if (!p.Offer(*t)) return Quoted(v) + " is not among pixel_types";
         p.defaultPixelType = *t;
         return std::nullopt;
       }},
      {"bit_depth",
       [](DeviceProfile& p, std::string_view v) -> Problem {
         const auto n = ParseInteger(v);
         // The depth belongs to the default pixel type, so this key has to follow pixel_type. The
         // default depths of the other types are set by the order of their own bit_depths lists.
         PixelTypeOffer* offer = MutableOffer(p, p.defaultPixelType);
         if (!n || !offer ||
             std::find(offer->bitsPerPixel.begin(), offer->bitsPerPixel.end(), *n) ==
                 offer->bitsPerPixel.end()) {
           return Quoted(v) + " is not an offered bit depth of the default pixel type";
         }
         offer->defaultBitsPerPixel = static_cast<uint16_t>(*n);
         return std::nullopt;
       }},
      Choice("bit_depth_units", &DeviceProfile::bitDepthUnits, kBitDepthUnits),
      ChoiceList("transfers", &DeviceProfile::transferMechanisms, kTransfers),
      ChoiceList("file_formats", &DeviceProfile::fileFormats, kFileFormats),
      DefaultChoice("file_format", &DeviceProfile::defaultFileFormat, &DeviceProfile::fileFormats,
                    kFileFormats),
      ChoiceList("units", &DeviceProfile::units, kUnits),
      DefaultChoice("unit", &DeviceProfile::defaultUnits, &DeviceProfile::units, kUnits),
      {"frame",
       [](DeviceProfile& p, std::string_view v) -> Problem {
         std::vector<Fixed> values;
         if (auto problem = ParseFixedTuple(v, 4, values)) return problem;
         const Frame frame{values[0], values[1], values[2], values[3]};
         // The frame is measured against the glass, or against the feeder's area when there is no
         // flatbed. Both sizes are final here, as their keys stand earlier. Only right and bottom
         // need a limit: ParseFixedTuple has refused negative numbers, and left and top lie below
         // them.
         const Frame area = p.WholeArea(!p.flatbed);
         if (frame.right <= frame.left || frame.bottom <= frame.top || frame.right > area.right ||
             frame.bottom > area.bottom) {
           return Quoted(v) + " is not a frame inside the scan area";
         }
         p.defaultFrame = frame;
         return std::nullopt;
       }},
      Integer("threshold", &DeviceProfile::defaultThreshold, 0, 255),
      Integer("min_buffer", &DeviceProfile::minBufferSize, 1, 0x7FFFFFFF),
      Integer("max_buffer", &DeviceProfile::maxBufferSize, 1, 0x7FFFFFFF),
      Integer("preferred_buffer", &DeviceProfile::preferredBufferSize, 1, 0x7FFFFFFF),
      Bool("custom_data", &DeviceProfile::customData),
      Text("custom_data_text", &DeviceProfile::customDataInitial),
      Bool("ui_controllable", &DeviceProfile::uiControllable),
      Choice("dialog_action", &DeviceProfile::dialogAction, kActions),
      Choice("settings_dialog_action", &DeviceProfile::settingsDialogAction, kActions),
      Integer("dialog_scans", &DeviceProfile::dialogScans, 1, 1000),
      Choice("dialog_close", &DeviceProfile::dialogCloser, kClosers),
      Text("glass_image", &DeviceProfile::glassImagePath),
      FixedValue("glass_image_dpi", &DeviceProfile::glassImageDpi),
      Bool("refuse_buffer_above_preferred", &DeviceProfile::refuseBufferAbovePreferred),
      Integer("paper_jam_page", &DeviceProfile::paperJamPage, 0, 10000),
      Integer("cancel_at_row", &DeviceProfile::cancelAtRow, -1, 1000000),
      Integer("row_delay_us", &DeviceProfile::rowDelayUs, 0, 1000000),
      Bool("unknown_length", &DeviceProfile::unknownLength),
      Bool("planar_only", &DeviceProfile::planarOnly),
      Choice("planar_chunky", &DeviceProfile::defaultPlanarChunky, kPlanarChunky),
      Choice("compression", &DeviceProfile::compression, kCompressions),
      Bool("vanilla_only", &DeviceProfile::vanillaOnly),
      {"refuse_capabilities", ApplyRefusedCapabilities},
      CapabilityList("refuse_set", &DeviceProfile::refusedSets),
      CapabilityList("ignore_set", &DeviceProfile::ignoredSets),
      {"raw_answers", ApplyRawAnswers},
      Bool("fail_open", &DeviceProfile::failOpen),
      Bool("fail_enable", &DeviceProfile::failEnable),
      {"throw_on",
       [](DeviceProfile& p, std::string_view v) -> Problem {
         const auto dat = DatFromName(std::string(v));
         if (!dat) return Quoted(v) + " is not a DAT_ name";
         p.throwOnDat = *dat;
         return std::nullopt;
       }},
      Text("throw_message", &DeviceProfile::throwMessage),
      Integer("delivered_rows", &DeviceProfile::deliveredRows, -1, 1000000),
      Integer("strip_columns", &DeviceProfile::stripColumns, 0, 1000000),
      Bool("continuous_rows", &DeviceProfile::continuousRows),
  };
  return keys;
}

// A value as it stands in the file, with its line number, since the value is applied only after
// the whole text has been read and an error must still point to its line.
struct Entry {
  std::string value;
  int line;
};

// Checks across keys that no single key can make.
Problem CheckWhole(DeviceProfile& p) {
  if (p.productName.size() > 33) return std::string("product_name is longer than 33 characters");
  if (!p.flatbed && !p.feeder) return std::string("neither flatbed nor feeder");
  // SourceFor hands the glass image out for the flatbed only, so without one the image would never
  // be scanned.
  if (!p.glassImagePath.empty() && !p.flatbed) {
    return std::string("glass_image needs a flatbed");
  }
  // Checked here and not in the keys because a file may give just one of the three sizes; the
  // others then keep their defaults and the relation must still hold.
  if (!(p.minBufferSize <= p.preferredBufferSize && p.preferredBufferSize <= p.maxBufferSize)) {
    return std::string("buffers must satisfy min_buffer <= preferred_buffer <= max_buffer");
  }
  // The resolution key has tested its own value already. This catches a profile that changes the
  // list or the range but leaves out the resolution, so that the built-in default may no longer be
  // offered.
  if (!ResolutionOffered(p, p.defaultResolution, p.xResolutions) ||
      (!p.yResolutions.empty() && !ResolutionOffered(p, p.defaultResolution, p.yResolutions))) {
    return std::string("resolution: the default resolution is not offered");
  }
  return std::nullopt;
}

// What a profile offers if its file gives nothing but a product name. Keys that set a list replace
// these values.
DeviceProfile Defaults() {
  DeviceProfile p;
  for (int dpi : {75, 100, 150, 200, 300, 600}) p.xResolutions.push_back(Fixed::FromInt(dpi));
  for (uint16_t t : {twain::TWPT_BW, twain::TWPT_GRAY, twain::TWPT_RGB}) {
    const auto depths = StandardDepths(t);
    p.pixelTypes.push_back(PixelTypeOffer{t, depths, depths.front()});
  }
  p.transferMechanisms = {twain::TWSX_NATIVE, twain::TWSX_FILE, twain::TWSX_MEMORY};
  p.fileFormats = {twain::TWFF_BMP, twain::TWFF_TIFF, twain::TWFF_PNG, twain::TWFF_JFIF};
  p.units = {twain::TWUN_INCHES, twain::TWUN_CENTIMETERS, twain::TWUN_PIXELS};
  return p;
}

// The name is tried first, then a number within 16 bits, so a profile can also use codes that have
// no name in the lookup.
std::optional<uint16_t> NameOrNumber(const std::string& name,
                                     std::optional<uint16_t> (*lookup)(std::string_view)) {
  if (const auto code = lookup(name)) return code;
  const auto n = ParseInteger(name);
  if (n && *n >= 0 && *n <= 0xFFFF) return static_cast<uint16_t>(*n);
  return std::nullopt;
}

}  // namespace

// The frame starts at 0, 0, so the width and height of the chosen source are also its right and
// bottom edges.
Frame DeviceProfile::WholeArea(bool fromFeeder) const {
  return fromFeeder ? Frame{{}, {}, feederWidth, feederHeight}
                    : Frame{{}, {}, glassWidth, glassHeight};
}

// A frame given in the profile applies to both sources; only without one does the start depend on
// the source.
Frame DeviceProfile::InitialFrame(bool fromFeeder) const {
  return defaultFrame ? *defaultFrame : WholeArea(fromFeeder);
}

ScanSource DeviceProfile::SourceFor(bool fromFeeder, int32_t sheet, int32_t side) const {
  if (!fromFeeder) return ScanSource{0, glassImage};
  // Page 0 is kept for the flatbed. With sheets and sides counted from 0, sheet 0 has pages 1 and
  // 2 and sheet 1 has pages 3 and 4, so no two sides share a number. The null image means that
  // feeder pages do not show the glass image.
  return ScanSource{2 * sheet + side + 1, nullptr};
}

// Null when the type is not offered. The pointer goes into the profile and lasts only while its
// pixelTypes stay unchanged.
const PixelTypeOffer* DeviceProfile::Offer(uint16_t pixelType) const {
  for (const auto& o : pixelTypes) {
    if (o.pixelType == pixelType) return &o;
  }
  return nullptr;
}

bool DeviceProfile::Refuses(uint16_t cap) const {
  return refuseAllCapabilities ||
         std::ranges::find(refusedCapabilities, cap) != refusedCapabilities.end();
}

// Returns the first match when a capability is listed more than once, and null when it has no raw
// answer.
const RawAnswer* DeviceProfile::RawAnswerFor(uint16_t cap) const {
  for (const RawAnswer& answer : rawAnswers) {
    if (answer.cap == cap) return &answer;
  }
  return nullptr;
}

// Works in two steps: all lines are collected with their numbers, then applied in the order of
// Keys. A file may therefore have bit_depth above pixel_types and still get the same result. The
// first problem ends the parsing, and no partly filled profile is returned.
Result<DeviceProfile> ParseProfile(const std::string& text, const std::string& fileName) {
  std::map<std::string, Entry, std::less<>> entries;
  std::istringstream in(text);
  std::string rawLine;
  for (int line = 1; std::getline(in, rawLine); ++line) {
    const std::string_view content = Trim(rawLine);
    // A # starts a comment only at the beginning of a line; after a value it is part of that
    // value.
    if (content.empty() || content.front() == '#') continue;
    const std::string where = fileName + ":" + std::to_string(line) + ": ";
    // Splits at the first equals sign, so a value may contain further ones.
    const size_t equals = content.find('=');
    if (equals == std::string_view::npos) return Error{where + "expected key = value"};
    const std::string key(Trim(content.substr(0, equals)));
    const auto& keys = Keys();
    if (std::none_of(keys.begin(), keys.end(), [&](const Key& k) { return k.name == key; })) {
      return Error{where + "unknown key " + Quoted(key)};
    }
    // A repeated key is an error, since the map would otherwise keep the first value and ignore
    // the second without a word.
    if (entries.contains(key)) return Error{where + key + ": given twice"};
    entries.emplace(key, Entry{std::string(Trim(content.substr(equals + 1))), line});
  }
  if (!entries.contains("product_name")) return Error{fileName + ": product_name is missing"};
  DeviceProfile profile = Defaults();
  for (const Key& key : Keys()) {
    const auto it = entries.find(key.name);
    // Keys missing from the file are skipped and keep what Defaults or an earlier key set.
    if (it == entries.end()) continue;
    if (auto problem = key.apply(profile, it->second.value)) {
      return Error{fileName + ":" + std::to_string(it->second.line) + ": " + std::string(key.name) +
                   ": " + *problem};
    }
  }
  if (auto problem = CheckWhole(profile)) return Error{fileName + ": " + *problem};
  profile.fileName = fileName;
  return profile;
}

namespace {

std::string GlassImageFile(const DeviceProfile& profile) {
  // A relative path is taken from the directory of the profile. An absolute one replaces that
  // directory, as the / operator of std::filesystem::path does.
  return (std::filesystem::path(profile.directory) / profile.glassImagePath).string();
}

// One profile and its glass image, or the line that says why not.
Result<DeviceProfile> LoadProfile(const std::filesystem::path& path, const std::string& directory,
                                  GlassImages images) {
  const std::string name = path.filename().string();
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return Error{name + ": cannot be read"};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = ParseProfile(text, name);
  if (!parsed) return parsed;
  DeviceProfile profile = std::move(parsed).value();
  // Has to be set before the image is checked or loaded, because GlassImageFile builds the path
  // from it.
  profile.directory = directory;
  if (profile.glassImagePath.empty()) return profile;
  // In this mode the image is only checked and glassImage stays null, so LoadGlassImageOf must be
  // called before the image can be scanned.
  if (images == GlassImages::checked) {
    if (auto problem = CheckGlassImage(GlassImageFile(profile)))
      return Error{name + ": glass_image: " + *problem};
    return profile;
  }
  if (auto problem = LoadGlassImageOf(profile)) return Error{*problem};
  return profile;
}

}  // namespace

std::optional<std::string> LoadGlassImageOf(DeviceProfile& profile) {
  // Does nothing without an image or when it is already loaded, so repeated calls cost nothing.
  // After a failure glassImage is still null and a later call tries again.
  if (profile.glassImagePath.empty() || profile.glassImage) return std::nullopt;
  auto glass = LoadGlassImage(GlassImageFile(profile), profile.glassImageDpi);
  if (!glass) return profile.fileName + ": glass_image: " + glass.error();
  profile.glassImage = glass.value();
  return std::nullopt;
}

LoadedProfiles LoadProfiles(const std::string& directory, GlassImages images) {
  namespace fs = std::filesystem;
  LoadedProfiles loaded;
  std::error_code error;
  std::vector<fs::path> files;
  // With the error code given, a directory that cannot be opened yields no entries, so the result
  // is empty and has no error lines.
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    if (entry.path().extension() == ".profile" && entry.is_regular_file(error)) {
      files.push_back(entry.path());
    }
  }
  // Directory entries come in no fixed order; sorting by name makes the order of profiles and
  // errors the same on each run.
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  for (const fs::path& path : files) {
    // Starts as an error only because the variable must exist before the try block; both paths
    // assign it.
    Result<DeviceProfile> profile = Error{};
    try {
      profile = LoadProfile(path, directory, images);
    } catch (const std::exception& e) {
      // Out of memory or a failing file system costs this profile only.
      profile = Error{path.filename().string() + ": " + e.what()};
    }
    if (profile) {
      loaded.profiles.push_back(std::move(profile).value());
    } else {
      loaded.errors.push_back(profile.error());
    }
  }
  return loaded;
}

std::optional<uint16_t> CapabilityFromName(const std::string& name) {
  return NameOrNumber(name, CapabilityCode);
}

// Takes a DAT_ name or its number, by the same rules as CapabilityFromName.
std::optional<uint16_t> DatFromName(const std::string& name) { return NameOrNumber(name, DatCode); }

}  // namespace vscan
