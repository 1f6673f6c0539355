// Reading a fuzzer's input as a script: numbers and byte runs taken in turn,
// zeros once it is used up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korvel::fuzz {

class TFuzzInput {
 public:
  TFuzzInput(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

  bool Empty() const { return fPos == fSize; }

  // Copies up to count bytes into to; the rest of to becomes zero.
  size_t Take(void* to, size_t count) {
    size_t n = std::min(count, fSize - fPos);
    if (n) std::memcpy(to, fData + fPos, n);
    if (count > n) std::memset(static_cast<uint8_t*>(to) + n, 0, count - n);
    fPos += n;
    return n;
  }

  template <typename T>
  T Next() {
    T value;
    Take(&value, sizeof value);
    return value;
  }

 private:
  const uint8_t* fData;
  size_t fSize;
  size_t fPos = 0;
};

}  // namespace korvel::fuzz
