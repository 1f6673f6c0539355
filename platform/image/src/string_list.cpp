/*
 * Keeps a list of strings that compares without regard to ASCII case and can hold itself in order.
 * While the sorted flag is on, adding, replacing or loading text restores the order, so an index a
 * caller holds may then name another string. Access by index goes through one range check that
 * throws EListError.
 */
#include "image/string_list.h"

#include <algorithm>

#include "rtl/exceptions.h"

namespace {

// Bytes compare as unsigned and only A to Z are folded, so "B" equals "b", and "ab" comes before
// "abc" because the shorter one wins a tie.
int CompareText(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = static_cast<unsigned char>(a[i]);
    int cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool TextLess(const std::string& a, const std::string& b) { return CompareText(a, b) < 0; }

}  // namespace

size_t TStringList::CheckedIndex(int32_t i) const {
  if (i < 0 || i >= Count())
    throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  return static_cast<size_t>(i);
}

const std::string& TStringList::Strings(int32_t i) const { return fItems[CheckedIndex(i)]; }

void TStringList::SetStrings(int32_t i, const std::string& s) {
  fItems[CheckedIndex(i)] = s;
  if (fSorted) Sort();
}

int32_t TStringList::Add(const std::string& s) {
  // A duplicate goes after its equals. The binary search relies on the list being in TextLess
  // order already.
  auto at = fSorted ? std::upper_bound(fItems.begin(), fItems.end(), s, TextLess) : fItems.end();
  at = fItems.insert(at, s);
  return static_cast<int32_t>(at - fItems.begin());
}

void TStringList::Delete(int32_t i) {
  fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(CheckedIndex(i)));
}

int32_t TStringList::IndexOf(const std::string& s) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (CompareText(fItems[i], s) == 0) return static_cast<int32_t>(i);
  return -1;
}

std::string TStringList::Text() const {
  std::string text;
  for (const std::string& s : fItems) text += s + "\n";
  return text;
}

void TStringList::SetText(const std::string& text) {
  fItems.clear();
  size_t start = 0;
  // "a\r\n\nb\n" gives "a", "" and "b": inner empty lines stay, and a final line break adds none.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    fItems.push_back(line);
    start = end + 1;
  }
  if (fSorted) Sort();
}

void TStringList::SetSorted(bool sorted) {
  if (sorted && !fSorted) Sort();
  fSorted = sorted;
}

void TStringList::Sort() { std::stable_sort(fItems.begin(), fItems.end(), TextLess); }
