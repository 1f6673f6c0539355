/*
 * Turns a device name into an opened source. The constructor sets the session flags and the
 * settings block first, since the listing may already open the manager, then resolves the name to
 * an index in that listing, selects it and has the engine read from it. That read is the test: if
 * it fails, the constructor throws and no EngineSource exists.
 */
#include "engine_source.h"

#include <algorithm>

#include "korvel/errors.h"
#include "twain/source_list/source_selection.h"

namespace korvel::sdk {
namespace {

std::string Field(const twain::TW_STR32& text) {
  const auto* begin = reinterpret_cast<const char*>(text);
  // The search is bounded by the array, so a field filled to the end without a closing zero is
  // read correctly.
  return std::string(begin, std::find(begin, begin + sizeof text, '\0'));
}

std::string Quoted(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "'" : ", '") + n + "'";
  return text;
}

std::vector<std::string> Matching(const std::vector<std::string>& names, const std::string& name,
                                  bool prefixOnly) {
  std::vector<std::string> found;
  for (const std::string& n : names) {
    const size_t at = n.find(name);
    if (at == 0 || (!prefixOnly && at != std::string::npos)) found.push_back(n);
  }
  return found;
}

}  // namespace

std::vector<std::string> SourceNames(TKVTwainParams& twain) {
  std::vector<std::string> names;
  const int32_t count = twain.SourceCount();
  for (int32_t i = 0; i < count; ++i) names.push_back(twain.GetSourceName(i));
  return names;
}

SourceInfo IdentityInfo(const twain::TW_IDENTITY& identity) {
  SourceInfo info;
  info.Name = korvel::twain_names::ProductName(identity);
  info.Manufacturer = Field(identity.Manufacturer);
  info.Family = Field(identity.ProductFamily);
  info.Version = Field(identity.Version.Info);
  return info;
}

std::string MatchName(const std::vector<std::string>& names, const std::string& name) {
  if (names.empty()) throw DeviceError("no scanner found");
  // An exact name wins at once; otherwise "Scan 1" would be ambiguous beside "Scan 10".
  if (std::find(names.begin(), names.end(), name) != names.end()) return name;
  // The first pass with a hit decides. "Alpha" among "Alpha 10" and "My Alpha" gives "Alpha 10",
  // as the substring pass is not reached; among "Alpha 10" and "Alpha 20" it throws with both.
  for (const bool prefixOnly : {true, false}) {
    const std::vector<std::string> found = Matching(names, name, prefixOnly);
    if (found.size() == 1) return found.front();
    if (found.size() > 1) {
      throw DeviceError("device '" + name + "' is ambiguous: " + Quoted(found), found);
    }
  }
  throw DeviceError("no device '" + name + "'; the devices are " + Quoted(names), names);
}

EngineSource::EngineSource(const std::string& name, const std::vector<uint8_t>& settings) {
  TKVTwainParams& twain = Twain();
  twain.WantSourceText = true;
  // The listing, the reading, the sending and the scan share one opening
  // of the manager and the source, which a source such as the SANE one
  // pays for with a round of its device's options.
  twain.SetKeepSessionOpen(true);
  // A page's colour keeps the order its rows have in the files.
  twain.SetRgbOrder(true);
  if (!settings.empty()) twain.SourceSettings().Write(settings.data(), settings.size());
  const std::vector<std::string> names = SourceNames(twain);
  if (names.empty()) throw DeviceError("no scanner found");
  int32_t index = 0;
  if (name.empty()) {
    // A negative answer falls back to the first entry, which exists because the list was found not
    // empty.
    index = std::max(twain.GetDefaultSource(), 0);
  } else {
    const auto found = std::find(names.begin(), names.end(), MatchName(names, name));
    // MatchName returns a name from this list, so the search succeeds; of two sources with the
    // same name the first is taken.
    index = static_cast<int32_t>(found - names.begin());
  }
  fName = names[static_cast<size_t>(index)];
  twain.SetSelectedSource(index);
  // The engine's own read says whether the source opens at all.
  if (!twain.GetFromScanner()) {
    // The source's own words come before the engine's error text; if both are empty the message
    // gives no reason.
    const std::string reason =
        twain.LastSourceText.empty() ? twain.LastErrorStr : twain.LastSourceText;
    throw DeviceError("device '" + fName + "' cannot be opened" +
                      (reason.empty() ? std::string() : ": " + reason));
  }
}

}  // namespace korvel::sdk
