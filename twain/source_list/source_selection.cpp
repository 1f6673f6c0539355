/*
 * Turns the manager's records into names, matches search texts against them, and keeps the list
 * and the selection of a parameters object. The lookups fill the list first; it is asked for once
 * and kept while fSourceListDataValid holds. Names are then cut from the fixed-size records and
 * compared by text functions that keep no state and return an index into that same list. A changed
 * selection marks the capabilities invalid and has them ensured again.
 */
#include "twain/source_list/source_selection.h"

#include <algorithm>
#include <cstring>

#include "rtl/exceptions.h"
#include "twain/parameters/twain_params.h"
#include "twain/source_list/source_ops.h"

namespace korvel::twain_names {

std::string ProductName(const twain::TW_IDENTITY& identity) {
  const char* name = identity.ProductName;
  // A name that fills the field has no zero byte, hence the bounded length.
  return std::string(name, strnlen(name, sizeof identity.ProductName));
}

std::string UpperAscii(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string TrimControls(const std::string& text) {
  // The unsigned cast keeps bytes from 128 up, negative where char is signed, from counting as
  // controls.
  auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  size_t first = 0;
  size_t last = text.size();
  while (first < last && isControl(text[first])) ++first;
  while (last > first && isControl(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool SameTextAscii(const std::string& a, const std::string& b) {
  return UpperAscii(a) == UpperAscii(b);
}

namespace {

int32_t ExactMatch(const std::vector<std::string>& names, const std::string& upperSn) {
  for (size_t i = 0; i < names.size(); ++i) {
    // Only the listed name is trimmed; blanks around the search text still count.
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
    // For the search text SCANJET, a name Scan matches over 4 characters, then ScanJet 5 matches
    // over 7 and replaces it.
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
  return exact >= 0 ? exact : LongestBeginning(names, upperSn);
}

int32_t MatchDefaultSource(const std::vector<std::string>& names, const std::string& defaultName) {
  if (names.empty()) return -1;
  const std::string upperDefault = UpperAscii(defaultName);
  for (size_t i = 0; i < names.size(); ++i) {
    // An empty default name equals the empty beginning of the first name and gives 0. A name
    // shorter than the default cannot match, while ScanJet matches the default Scan.
    if (UpperAscii(names[i].substr(0, defaultName.size())) == upperDefault) {
      return static_cast<int32_t>(i);
    }
  }
  return 0;
}

}  // namespace korvel::twain_names

namespace {

std::vector<std::string> SourceNames(const TKVSourceList& list) {
  std::vector<std::string> names;
  names.reserve(list.size());
  for (const auto& record : list) names.push_back(korvel::twain_names::ProductName(*record));
  return names;
}

}  // namespace

void TKVTwainParams::FillSourceList() {
  if (fSourceListDataValid) return;
  fSourceListData.clear();
  // A failed query leaves the flag false, so the next access asks again.
  fSourceListDataValid = KVTW_GetSourceList(fSourceListData, &TwainShared, CallingWindow());
  if (!fSourceListDataValid) fSourceListData.clear();
}

int32_t TKVTwainParams::SourceCount() {
  FillSourceList();
  return static_cast<int32_t>(fSourceListData.size());
}

std::string TKVTwainParams::GetSourceName(int32_t idx) {
  FillSourceList();
  if (idx < 0) throw EListError("List index out of bounds (" + std::to_string(idx) + ")");
  // Unlike a negative index, one past the end gives an empty name.
  if (static_cast<size_t>(idx) >= fSourceListData.size()) return {};
  return korvel::twain_names::ProductName(*fSourceListData[static_cast<size_t>(idx)]);
}

bool TKVTwainParams::SelectSourceByName(const std::string& sn) {
  FillSourceList();
  const int32_t found = korvel::twain_names::MatchSourceName(SourceNames(fSourceListData), sn);
  if (found < 0) return false;
  if (found != fSelectedSource) SetSelectedSource(found);
  // Needed for an unchanged selection, which skips SetSelectedSource and the same call in it.
  SelectTwainApiOfOwner();
  return true;
}

int32_t TKVTwainParams::SourceNameToIndex(const std::string& sName) {
  const int32_t count = SourceCount();
  for (int32_t i = 0; i < count; ++i) {
    // Whole names count here, untrimmed and with no fallback to a shared beginning.
    if (korvel::twain_names::SameTextAscii(GetSourceName(i), sName)) return i;
  }
  return -1;
}

int32_t TKVTwainParams::GetDefaultSource() {
  std::string defaultName;
  // An operation of its own, apart from the one FillSourceList may start. If it fails, the name
  // stays empty, which selects index 0, or -1 for an empty list.
  KVTW_GetDefaultSourceName(&TwainShared, CallingWindow(), defaultName);
  FillSourceList();
  return korvel::twain_names::MatchDefaultSource(SourceNames(fSourceListData), defaultName);
}

void TKVTwainParams::SetSelectedSource(int32_t Value) {
  SelectTwainApiOfOwner();
  if (Value == fSelectedSource) return;
  fSelectedSource = Value;
  // The capabilities were read for the former selection; the cleared flag tells EnsureCapabilities
  // that they no longer hold.
  fCapabilitiesValid = false;
  EnsureCapabilities();
}
