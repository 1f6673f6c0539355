// A growable block of bytes with a position, as the run time's memory stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TMemoryStream {
 public:
  size_t Size() const { return fData.size(); }
  size_t Position() const { return fPosition; }
  void SetPosition(size_t position) {
    fPosition = position < fData.size() ? position : fData.size();
  }
  void Clear() {
    fData.clear();
    fPosition = 0;
  }
  // Writes at the position, growing the stream as needed.
  void Write(const void* buffer, size_t count);
  // Reads up to count bytes from the position; returns the number read.
  size_t Read(void* buffer, size_t count);
  const uint8_t* Memory() const { return fData.data(); }
  void CopyFrom(const TMemoryStream& source) {
    fData = source.fData;
    fPosition = 0;
  }

 private:
  std::vector<uint8_t> fData;
  size_t fPosition = 0;
};
