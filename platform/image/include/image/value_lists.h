// Value lists: the holders of one scanner capability each (items, range,
// current value) with flags that tell what the application changed.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

enum TKVListChange : uint8_t { kvlItems, kvlRange, kvlCurrentValue };

class TKVListChanges {
 public:
  TKVListChanges() = default;
  TKVListChanges(std::initializer_list<TKVListChange> changes) {
    for (TKVListChange c : changes) Include(c);
  }
  bool Contains(TKVListChange c) const { return (fBits & Bit(c)) != 0; }
  void Include(TKVListChange c) { fBits = static_cast<uint8_t>(fBits | Bit(c)); }
  void Exclude(TKVListChange c) { fBits = static_cast<uint8_t>(fBits & ~Bit(c)); }
  bool Empty() const { return fBits == 0; }
  friend bool operator==(TKVListChanges a, TKVListChanges b) = default;

 private:
  static uint8_t Bit(TKVListChange c) { return static_cast<uint8_t>(1u << c); }
  uint8_t fBits = 0;
};

// Called when the current value is about to be read or has been written.
using TKVListEvent = std::function<void()>;

template <typename T>
class TKVValueList {
 public:
  TKVValueList() = default;
  TKVValueList(const TKVValueList&) = delete;
  TKVValueList& operator=(const TKVValueList&) = delete;
  virtual ~TKVValueList() = default;

  void Clear() {
    fItems.clear();
    fRangeMin = fRangeMax = fRangeStep = T{};
    fHasRange = false;
    fCurrentValue = T{};
    fHasCurrentValue = false;
    fChanged = {};
  }

  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  // New items read as 0 until written; a negative count empties the list.
  void SetCount(int32_t count) {
    fItems.resize(count > 0 ? static_cast<size_t>(count) : 0);
    fChanged.Include(kvlItems);
  }

  // An index outside the list reads as 0 rather than past the storage.
  T Items(int32_t i) const { return InRange(i) ? fItems[static_cast<size_t>(i)] : T{}; }
  void SetItems(int32_t i, T value) {
    if (!InRange(i)) return;
    fItems[static_cast<size_t>(i)] = value;
    fChanged.Include(kvlItems);
  }
  int32_t Add(T value) {
    fItems.push_back(value);
    fChanged.Include(kvlItems);
    return Count() - 1;
  }

  T CurrentValue() {
    if (fOnCurrentValueRead) fOnCurrentValueRead();
    return fCurrentValue;
  }
  void SetCurrentValue(T value) {
    fHasCurrentValue = true;
    if (SameBits(value, fCurrentValue)) return;
    fCurrentValue = value;
    fChanged.Include(kvlCurrentValue);
    if (fOnCurrentValueWrite) fOnCurrentValueWrite();
  }
  // Whether a current value was stored since the last Clear.
  bool HasCurrentValue() const { return fHasCurrentValue; }

  T RangeMin() const { return fRangeMin; }
  T RangeMax() const { return fRangeMax; }
  T RangeStep() const { return fRangeStep; }
  void SetRangeMin(T value) { SetRangePart(fRangeMin, value); }
  void SetRangeMax(T value) { SetRangePart(fRangeMax, value); }
  void SetRangeStep(T value) { SetRangePart(fRangeStep, value); }
  bool HasRange() const { return fHasRange; }

  int32_t IndexOf(T value) const {
    for (size_t i = 0; i < fItems.size(); ++i)
      if (SameBits(fItems[i], value)) return static_cast<int32_t>(i);
    return -1;
  }

  TKVListChanges Changed() const { return fChanged; }
  void SetChanged(TKVListChanges changes) { fChanged = changes; }

  // Copies the contents; the handlers stay those of this list.
  void Assign(const TKVValueList& source) {
    if (&source == this) return;
    fItems = source.fItems;
    fRangeMin = source.fRangeMin;
    fRangeMax = source.fRangeMax;
    fRangeStep = source.fRangeStep;
    fHasRange = source.fHasRange;
    fCurrentValue = source.fCurrentValue;
    fHasCurrentValue = source.fHasCurrentValue;
    fChanged = source.fChanged;
  }

  // "current (range or items)", either part alone, or empty when nothing is known.
  std::string AsString() const {
    std::string current = fHasCurrentValue ? FormatValue(fCurrentValue) : std::string();
    std::string detail = fHasRange ? RangeText() : ItemsText();
    if (current.empty()) return detail;
    if (detail.empty()) return current;
    return current + " (" + detail + ")";
  }

  void SetOnCurrentValueRead(TKVListEvent handler) { fOnCurrentValueRead = std::move(handler); }
  void SetOnCurrentValueWrite(TKVListEvent handler) { fOnCurrentValueWrite = std::move(handler); }

 protected:
  virtual std::string FormatValue(T value) const = 0;

 private:
  static bool SameBits(T a, T b) {
    using Raw = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
    return std::bit_cast<Raw>(a) == std::bit_cast<Raw>(b);
  }
  bool InRange(int32_t i) const { return i >= 0 && i < Count(); }
  void SetRangePart(T& part, T value) {
    part = value;
    fHasRange = true;
    fChanged.Include(kvlRange);
  }
  std::string RangeText() const {
    std::string text = FormatValue(fRangeMin) + " - " + FormatValue(fRangeMax);
    if (fRangeStep != T{1}) text += ", Step: " + FormatValue(fRangeStep);
    return text;
  }
  std::string ItemsText() const {
    if (fItems.size() == 1 && fHasCurrentValue) return {};
    std::string text;
    for (size_t i = 0; i < fItems.size(); ++i) {
      if (i > 0) text += ", ";
      text += FormatValue(fItems[i]);
    }
    return text;
  }

  std::vector<T> fItems;
  T fRangeMin{};
  T fRangeMax{};
  T fRangeStep{};
  bool fHasRange = false;
  T fCurrentValue{};
  bool fHasCurrentValue = false;
  TKVListChanges fChanged;
  TKVListEvent fOnCurrentValueRead;
  TKVListEvent fOnCurrentValueWrite;
};

// 32-bit integer items, written in decimal.
class TKVIntegerList final : public TKVValueList<int32_t> {
 protected:
  std::string FormatValue(int32_t value) const override;
};

// Double items, written with up to two decimals and the user's decimal separator.
class TKVDoubleList final : public TKVValueList<double> {
 protected:
  std::string FormatValue(double value) const override;
};
