/*
 * Finds a source's index from a name by comparing texts alone, with no manager call and no state
 * kept between calls. A named search tries whole trimmed names before shared beginnings. The
 * default-source search instead takes the first name that begins with the default and falls back
 * to the first entry. Both ignore the case of ASCII letters.
 */
#include "twain/source_selection.h"

#include <algorithm>
#include <cstring>

namespace korvel::twain_names {

std::string ProductName(const twain::TW_IDENTITY& identity) {
  const char* name = identity.ProductName;
  return std::string(name, strnlen(name, sizeof identity.ProductName));
}

std::string UpperAscii(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) {
    // Other bytes, those of accented letters included, pass unchanged, so the result does not
    // depend on the locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string TrimControls(const std::string& text) {
  auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  size_t first = 0;
  size_t last = text.size();
  while (first < last && isControl(text[first])) ++first;
  while (last > first && isControl(text[last - 1])) --last;
  // A text made up only of such characters leaves first equal to last and gives an empty string.
  return text.substr(first, last - first);
}

bool SameTextAscii(const std::string& a, const std::string& b) {
  return UpperAscii(a) == UpperAscii(b);
}

namespace {

int32_t ExactMatch(const std::vector<std::string>& names, const std::string& upperSn) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (UpperAscii(TrimControls(names[i])) == upperSn) return static_cast<int32_t>(i);
  }
  return -1;
}

// The name and the search text share a beginning where one is a beginning of
// the other; the longest such beginning wins, the earlier record on a tie.
int32_t LongestBeginning(const std::vector<std::string>& names, const std::string& upperSn) {
  int32_t found = -1;
  size_t best = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string name = TrimControls(names[i]);
    const size_t length = std::min(name.size(), upperSn.size());
    // The length must exceed best, which starts at 0, so an empty search text or name finds
    // nothing here.
    if (length > best && UpperAscii(name.substr(0, length)) == upperSn.substr(0, length)) {
      found = static_cast<int32_t>(i);
      best = length;
    }
  }
  return found;
}

}  // namespace

int32_t MatchSourceName(const std::vector<std::string>& names, const std::string& sn) {
  const std::string upperSn = UpperAscii(sn);
  const int32_t exact = ExactMatch(names, upperSn);
  // The whole-name result goes first: for scan, the list ScanJet, Scan gives 1, although the
  // beginning search alone would give 0.
  return exact >= 0 ? exact : LongestBeginning(names, upperSn);
}

int32_t MatchDefaultSource(const std::vector<std::string>& names, const std::string& defaultName) {
  if (names.empty()) return -1;
  const std::string upperDefault = UpperAscii(defaultName);
  for (size_t i = 0; i < names.size(); ++i) {
    if (UpperAscii(names[i].substr(0, defaultName.size())) == upperDefault) {
      return static_cast<int32_t>(i);
    }
  }
  return 0;
}

}  // namespace korvel::twain_names
