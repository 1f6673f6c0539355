/*
 * Turns the option set into a text block and back: a header line, then one name=value line for
 * each settable option whose value can be written on one line. Restoring parses the whole block
 * before it sets anything, then applies the lines one at a time in their saved order. A line that
 * does not fit the device is logged and passed over, so the others still take effect.
 */
#include "sources/sane/saved_options.h"

#include <charconv>
#include <optional>
#include <sstream>
#include <vector>

#include "sources/sane/sane_log.h"

namespace ksane {
namespace {

constexpr const char* kHeader = "korvel-sane-options 1";

bool IsText(const OptionInfo& option) { return option.type == SANE_TYPE_STRING; }

// Kept: settable options with a value; a text that would break its line is not.
std::optional<std::string> ValueText(const OptionSet& options, const OptionInfo& option) {
  if (!option.Settable() || !option.HasValue()) return std::nullopt;
  if (IsText(option)) {
    std::optional<std::string> text = options.Text(option);
    if (text && text->find('\n') != std::string::npos) return std::nullopt;
    return text;
  }
  const auto words = options.Words(option);
  if (!words || words->empty()) return std::nullopt;
  std::string text;
  // The words are written raw, so a fixed-point 1.5 is kept as 98304 and loses nothing to
  // rounding.
  for (const SANE_Word word : *words) text += (text.empty() ? "" : " ") + std::to_string(word);
  return text;
}

std::optional<std::vector<SANE_Word>> ParseWords(const std::string& text) {
  std::vector<SANE_Word> words;
  std::istringstream stream(text);
  for (std::string part; stream >> part;) {
    SANE_Word word = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), word);
    // The number must fill the whole part: both 12x and a value too large for SANE_Word void the
    // text.
    if (error != std::errc{} || end != part.data() + part.size()) return std::nullopt;
    words.push_back(word);
  }
  return words;
}

struct SavedLine {
  std::string name;
  std::string value;
};

std::optional<std::vector<SavedLine>> ParseLines(const std::string& saved) {
  std::istringstream stream(saved);
  std::string line;
  if (!std::getline(stream, line) || line != kHeader) return std::nullopt;
  std::vector<SavedLine> lines;
  while (std::getline(stream, line)) {
    // Splits at the first equals sign, so a=b=c gives the name a and the value b=c. An empty value
    // is accepted, an empty name is not.
    const size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) return std::nullopt;
    lines.push_back({line.substr(0, equals), line.substr(equals + 1)});
  }
  return lines;
}

void Restore(const SavedLine& line, OptionSet& options) {
  const OptionInfo* option = options.Find(line.name);
  if (option == nullptr) {
    Log("saved option " + line.name + " skipped: the device has no such option");
    return;
  }
  // Asked when the line's turn comes, since a line restored before it may have switched this
  // option on or off.
  if (!option->Settable() || !option->HasValue()) {
    Log("saved option " + line.name + " skipped: it is inactive or cannot be set now");
    return;
  }
  SetOutcome outcome;
  if (IsText(*option)) {
    outcome = options.SetText(line.name, line.value);
  } else {
    const auto words = ParseWords(line.value);
    // A table saved with 256 words is not forced on an option that now takes 1024.
    if (!words || words->size() != option->WordCount()) {
      Log("saved option " + line.name + " skipped: its value does not fit the option");
      return;
    }
    outcome = options.SetWords(line.name, *words);
  }
  if (!outcome.Good()) Log("saved option " + line.name + " refused by the device");
}

}  // namespace

std::string SaveOptions(const OptionSet& options) {
  std::string out = std::string(kHeader) + '\n';
  for (const OptionInfo& option : options.All()) {
    if (const auto value = ValueText(options, option)) out += option.name + '=' + *value + '\n';
  }
  return out;
}

bool RestoreOptions(const std::string& saved, OptionSet& options) {
  const std::optional<std::vector<SavedLine>> lines = ParseLines(saved);
  if (!lines) return false;
  // In the device's order, as saved: a mode goes before what it enables.
  for (const SavedLine& line : *lines) Restore(line, options);
  return true;
}

}  // namespace ksane
