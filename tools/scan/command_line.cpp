/*
 * Turns the program's arguments into a CommandLine, or into one sentence that says why they are
 * refused. A table lists each option with its names, whether it takes a value, and a function that
 * checks and stores it. Reader walks the arguments from left to right, finds the table entry and
 * calls that function; a non-empty string coming back ends the reading. ParseCommandLine then
 * checks what only the complete line can show. The tables of modes, sources and formats also serve
 * the other way, to give the name of a value.
 */
#include "command_line.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <variant>

namespace korvel::scan {
namespace {

// Value may be attached or be the next argument; OptionalValue counts only when attached, as in
// --batch=PATTERN or -bPATTERN.
enum class Takes { Nothing, Value, OptionalValue };

// Stores `value` in the line; on refusal the reason, else empty.
using Store = std::string (*)(CommandLine& line, const std::string& value);

// An entry has a long name, a short one or both; a null long name means short form only. `store`
// gets an empty string when no value was given.
struct Option {
  const char* longName;
  char shortName;  // 0: long form only
  Takes takes;
  Store store;
};

// Ignores case, so "adf" and "ADF" choose the same source.
bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The whole text is one finite number, optionally followed by `unit`.
std::optional<double> Number(std::string_view text, std::string_view unit) {
  // The unit goes only if something stands before it: "300dpi" becomes "300", while "dpi" alone
  // stays whole and fails as a number.
  if (!unit.empty() && text.size() > unit.size() && text.ends_with(unit))
    text.remove_suffix(unit.size());
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must end exactly at the end of the text, so "12abc" is refused. from_chars also
  // reads "inf" and "nan", which the last test turns away.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Whole text only: "8.5" stops at the point and is refused, and so is a number that does not fit
// an int.
std::optional<int> Integer(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Invalid(const std::string& value, const char* option, const char* expected) {
  return "invalid argument '" + value + "' for '" + option + "' (" + expected + ")";
}

// Leaves `field` as it was when no name matches. `expected` is the list of names for the user, so
// it has to follow the table by hand.
template <typename Enum, size_t N>
std::string StoreChoice(std::optional<Enum>& field, const std::string& value, const char* option,
                        const std::array<std::pair<const char*, Enum>, N>& choices,
                        const char* expected) {
  for (const auto& [name, member] : choices) {
    if (SameText(value, name)) {
      field = member;
      return {};
    }
  }
  return Invalid(value, option, expected);
}

// These spellings are both accepted as input and returned by ModeName, so a change here shows in
// both places.
constexpr std::array<std::pair<const char*, Mode>, 3> kModes{
    {{"Color", Mode::Color}, {"Gray", Mode::Gray}, {"Lineart", Mode::Lineart}}};
constexpr std::array<std::pair<const char*, PaperSource>, 3> kSources{
    {{"Flatbed", PaperSource::Flatbed},
     {"ADF", PaperSource::Feeder},
     {"Duplex", PaperSource::Duplex}}};
constexpr std::array<std::pair<const char*, Format>, 5> kFormats{{{"pnm", Format::Pnm},
                                                                  {"tiff", Format::Tiff},
                                                                  {"png", Format::Png},
                                                                  {"jpeg", Format::Jpeg},
                                                                  {"pdf", Format::Pdf}}};

// The reverse of StoreChoice; a value that is not in the table gives an empty string, not null.
template <typename Enum, size_t N>
const char* NameIn(const std::array<std::pair<const char*, Enum>, N>& choices, Enum member) {
  for (const auto& [name, each] : choices)
    if (each == member) return name;
  return "";
}

std::string StoreMode(CommandLine& line, const std::string& value) {
  return StoreChoice(line.settings.mode, value, "--mode", kModes, "Color, Gray or Lineart");
}

std::string StoreSource(CommandLine& line, const std::string& value) {
  return StoreChoice(line.settings.source, value, "--source", kSources, "Flatbed, ADF or Duplex");
}

std::string StoreFormat(CommandLine& line, const std::string& value) {
  return StoreChoice(line.settings.format, value, "--format", kFormats,
                     "pnm, tiff, png, jpeg or pdf");
}

// Checks the depth by itself; whether it suits the chosen mode is not decided here.
std::string StoreDepth(CommandLine& line, const std::string& value) {
  const std::optional<int> depth = Integer(value);
  if (!depth || (*depth != 1 && *depth != 8 && *depth != 16))
    return Invalid(value, "--depth", "1, 8 or 16");
  line.settings.depth = depth;
  return {};
}

// "300", "300dpi", or "300x600" for different horizontal and vertical ones.
std::string StoreResolution(CommandLine& line, const std::string& value) {
  const size_t cross = value.find('x');
  const std::string_view text(value);
  // Without an 'x' the whole text is taken and the result serves both axes. "300x600dpi" gives 300
  // and 600, since either half may carry the unit; "300x" leaves the second half empty and is
  // refused.
  const std::optional<double> x = Number(text.substr(0, cross), "dpi");
  const std::optional<double> y =
      cross == std::string::npos ? x : Number(text.substr(cross + 1), "dpi");
  if (!x || !y || *x <= 0 || *y <= 0)
    return Invalid(value, "--resolution", "dots per inch, as 300 or 300x600");
  line.settings.xResolution = x;
  line.settings.yResolution = y;
  return {};
}

// Zero is allowed for the offsets -l and -t, but not for the sizes -x and -y. "210mm" and "210"
// store the same value.
std::string StoreLength(std::optional<double>& field, const std::string& value, const char* option,
                        bool mayBeZero) {
  const std::optional<double> mm = Number(value, "mm");
  if (!mm || *mm < 0 || (!mayBeZero && *mm == 0))
    return Invalid(value, option, mayBeZero ? "millimetres, 0 or more" : "millimetres, above 0");
  field = mm;
  return {};
}

// The wording of the refusal knows only the minimums 0 and 1; another minimum needs its own text.
std::string StoreCount(std::optional<int>& field, const std::string& value, const char* option,
                       int minimum) {
  const std::optional<int> count = Integer(value);
  if (!count || *count < minimum)
    return Invalid(value, option,
                   minimum == 0 ? "a whole number, 0 or more" : "a whole number, 1 or more");
  field = count;
  return {};
}

// The size must follow the number of entries: too small does not compile, too large leaves an
// empty entry at the end with a null `store`. The order matters only for the list of possibilities
// that FindLong prints.
const std::array<Option, 21> kOptions{{
    {"list-devices", 'L', Takes::Nothing,
     [](CommandLine& line, const std::string&) {
       // List, Help and Version compete through std::max, so the highest enumerator wins whatever
       // the order on the command line. Reordering Action changes which one that is.
       line.action = std::max(line.action, Action::List);
       return std::string();
     }},
    {"device-name", 'd', Takes::Value,
     [](CommandLine& line, const std::string& value) {
       line.settings.device = value;
       return std::string();
     }},
    {"mode", 0, Takes::Value, &StoreMode},
    {"depth", 0, Takes::Value, &StoreDepth},
    {"resolution", 0, Takes::Value, &StoreResolution},
    {nullptr, 'l', Takes::Value,
     [](CommandLine& line, const std::string& value) {
       return StoreLength(line.settings.left, value, "-l", true);
     }},
    {nullptr, 't', Takes::Value,
     [](CommandLine& line, const std::string& value) {
       return StoreLength(line.settings.top, value, "-t", true);
     }},
    {nullptr, 'x', Takes::Value,
     [](CommandLine& line, const std::string& value) {
       return StoreLength(line.settings.width, value, "-x", false);
     }},
    {nullptr, 'y', Takes::Value,
     [](CommandLine& line, const std::string& value) {
       return StoreLength(line.settings.height, value, "-y", false);
     }},
    {"source", 0, Takes::Value, &StoreSource},
    {"accept-nearest", 0, Takes::Nothing,
     [](CommandLine& line, const std::string&) {
       line.settings.acceptNearest = true;
       return std::string();
     }},
    {"format", 0, Takes::Value, &StoreFormat},
    {"output-file", 'o', Takes::Value,
     [](CommandLine& line, const std::string& value) {
       // Catches --output-file= and an empty argument after -o.
       if (value.empty()) return Invalid(value, "--output-file", "a file name");
       line.settings.outputFile = value;
       return std::string();
     }},
    {"batch", 'b', Takes::OptionalValue,
     [](CommandLine& line, const std::string& value) {
       line.settings.batch = true;
       // An empty value means that no pattern was given; one set by an earlier --batch stays.
       if (!value.empty()) line.settings.batchPattern = value;
       return std::string();
     }},
    {"batch-count", 0, Takes::Value,
     [](CommandLine& line, const std::string& value) {
       // Asking for a count or a start number switches batch mode on without --batch.
       line.settings.batch = true;
       return StoreCount(line.settings.batchCount, value, "--batch-count", 1);
     }},
    {"batch-start", 0, Takes::Value,
     [](CommandLine& line, const std::string& value) {
       line.settings.batch = true;
       // StoreCount fills an optional, while batchStart is a plain number, so the value passes
       // through a local and the existing start stays when the text is refused.
       std::optional<int> start;
       std::string refusal = StoreCount(start, value, "--batch-start", 0);
       if (start) line.settings.batchStart = *start;
       return refusal;
     }},
    {"progress", 'p', Takes::Nothing,
     [](CommandLine& line, const std::string&) {
       line.settings.progress = true;
       return std::string();
     }},
    {"verbose", 'v', Takes::Nothing,
     [](CommandLine& line, const std::string&) {
       // Each repetition counts: -vv raises the level by 2.
       ++line.settings.verbose;
       return std::string();
     }},
    {"show-ui", 0, Takes::Nothing,
     [](CommandLine& line, const std::string&) {
       line.settings.showUi = true;
       return std::string();
     }},
    {"help", 'h', Takes::Nothing,
     [](CommandLine& line, const std::string&) {
       line.action = std::max(line.action, Action::Help);
       return std::string();
     }},
    {"version", 'V', Takes::Nothing,
     [](CommandLine& line, const std::string&) {
       line.action = std::max(line.action, Action::Version);
       return std::string();
     }},
}};

// The option a long name stands for: itself, or the only one it begins.
std::variant<const Option*, std::string> FindLong(const std::string& name) {
  std::vector<const Option*> begun;
  for (const Option& option : kOptions) {
    if (option.longName == nullptr) continue;
    const std::string_view longName(option.longName);
    // An exact name wins at once. Otherwise --batch would be ambiguous, as it also begins
    // --batch-count and --batch-start.
    if (longName == name) return &option;
    if (longName.starts_with(name)) begun.push_back(&option);
  }
  // "res" begins only --resolution and is accepted; "ver" begins both --verbose and --version, so
  // it is refused with both names listed.
  if (begun.size() == 1) return begun.front();
  if (begun.empty()) return "unrecognized option '--" + name + "'";
  std::string refusal = "option '--" + name + "' is ambiguous; possibilities:";
  for (const Option* option : begun) refusal += std::string(" '--") + option->longName + "'";
  return refusal;
}

const Option* FindShort(char name) {
  for (const Option& option : kOptions)
    if (option.shortName == name) return &option;
  return nullptr;
}

// Holds only a view of the arguments, which must outlive it. `fNext` is the next unread argument;
// the methods for long and short options move it on when they take a separate value, so Read does
// not see that value as an option.
class Reader {
 public:
  explicit Reader(std::span<const std::string> arguments) : fArguments(arguments) {}

  // Stops at the first refusal. By then `line` may be partly filled, so the caller must drop it.
  std::string Read(CommandLine& line) {
    bool optionsEnded = false;
    while (fNext < fArguments.size()) {
      const std::string& argument = fArguments[fNext++];
      std::string refusal;
      // The program has no positional arguments, so whatever is not an option is refused: plain
      // words, an empty string, a lone "-", and everything after "--".
      if (optionsEnded || argument.size() < 2 || argument[0] != '-')
        refusal = "unexpected argument '" + argument + "'";
      else if (argument == "--")
        optionsEnded = true;
      else if (argument[1] == '-')
        refusal = ReadLong(line, argument.substr(2));
      else
        refusal = ReadShorts(line, argument.substr(1));
      if (!refusal.empty()) return refusal;
    }
    return {};
  }

 private:
  std::string ReadLong(CommandLine& line, const std::string& text) {
    // Splits at the first '=', so the value itself may contain more of them.
    const size_t equals = text.find('=');
    const std::string name = text.substr(0, equals);
    const auto found = FindLong(name);
    if (const auto* refusal = std::get_if<std::string>(&found)) return *refusal;
    const Option& option = *std::get<const Option*>(found);
    // Messages show the full name even if the user typed an abbreviation. It is never null here,
    // because FindLong passes over entries without one.
    const std::string shown = std::string("--") + option.longName;
    if (equals != std::string::npos) {
      if (option.takes == Takes::Nothing) return "option '" + shown + "' doesn't allow an argument";
      return option.store(line, text.substr(equals + 1));
    }
    // An optional value is not looked for in the next argument: with "--batch out" the word "out"
    // is left for Read, which refuses it.
    if (option.takes != Takes::Value) return option.store(line, {});
    if (fNext == fArguments.size()) return "option '" + shown + "' requires an argument";
    // The next argument is taken as it is, even if it starts with a dash.
    return option.store(line, fArguments[fNext++]);
  }

  // Options without a value can be grouped, and the first one that takes a value ends the group.
  // In "-pvd Name", p and v are stored, then d takes "Name"; in "-l10" the value is "10".
  std::string ReadShorts(CommandLine& line, const std::string& group) {
    for (size_t i = 0; i < group.size(); ++i) {
      const Option* option = FindShort(group[i]);
      if (option == nullptr) return std::string("invalid option -- '") + group[i] + "'";
      if (option->takes == Takes::Nothing) {
        if (std::string refusal = option->store(line, {}); !refusal.empty()) return refusal;
        continue;
      }
      // The rest of the group is the value; -b takes only an attached one.
      if (i + 1 < group.size()) return option->store(line, group.substr(i + 1));
      if (option->takes == Takes::OptionalValue) return option->store(line, {});
      if (fNext == fArguments.size())
        return std::string("option requires an argument -- '") + group[i] + "'";
      return option->store(line, fArguments[fNext++]);
    }
    // Reached only when no option in the group takes a value.
    return {};
  }

  std::span<const std::string> fArguments;
  size_t fNext = 0;
};

}  // namespace

// Returns either the line with an empty reason, or no line and the reason, never a half-read line.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::string refusal = Reader(arguments).Read(line);
  // Checked after reading, so the order of the two options does not matter. Only a pattern
  // conflicts with the output file; a bare --batch may go with it.
  if (refusal.empty() && line.settings.batchPattern && line.settings.outputFile)
    refusal = "--batch=PATTERN and --output-file both name the output; give one of them";
  if (!refusal.empty()) return {std::nullopt, refusal};
  return {line, {}};
}

// Gives the spelling that --format accepts, as the two functions below do for their options:
// PaperSource::Feeder comes back as "ADF".
const char* FormatName(Format format) { return NameIn(kFormats, format); }
const char* ModeName(Mode mode) { return NameIn(kModes, mode); }
const char* PaperSourceName(PaperSource source) { return NameIn(kSources, source); }

}  // namespace korvel::scan
