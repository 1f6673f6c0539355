// A list of 8-bit strings, optionally kept sorted without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TStringList {
 public:
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  // An index outside the list raises EListError.
  const std::string& Strings(int32_t i) const;
  void SetStrings(int32_t i, const std::string& s);

  // Appends, or inserts at the sorted position when Sorted; returns the index.
  int32_t Add(const std::string& s);
  void Delete(int32_t i);
  void Clear() { fItems.clear(); }
  // Index of the first entry equal to s without regard to case, -1 when none.
  int32_t IndexOf(const std::string& s) const;

  // Every entry followed by a line break.
  std::string Text() const;
  // Replaces the entries by the lines of text ("\n" or "\r\n" separated).
  void SetText(const std::string& text);

  bool Sorted() const { return fSorted; }
  void SetSorted(bool sorted);
  // Sorts without regard to case; equal entries keep their order.
  void Sort();

  // Batch updates nest; UpdateCount is above 0 inside one.
  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate() {
    if (fUpdateCount > 0) --fUpdateCount;
  }
  int32_t UpdateCount() const { return fUpdateCount; }

 private:
  size_t CheckedIndex(int32_t i) const;

  std::vector<std::string> fItems;
  bool fSorted = false;
  int32_t fUpdateCount = 0;
};
