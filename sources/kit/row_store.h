// Rows of one length, kept in blocks taken as the rows arrive and never
// filled ahead, so an image costs what the device sent, not what it announced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvel::source {

class RowStore {
 public:
  explicit RowStore(size_t rowBytes = 1);

  // Room for one more row, valid until the store goes; throws std::bad_alloc.
  uint8_t* Append();
  const uint8_t* Row(size_t y) const {
    return fBlocks[y / fRowsPerBlock].get() + (y % fRowsPerBlock) * fRowBytes;
  }
  size_t Rows() const { return fRows; }
  size_t RowBytes() const { return fRowBytes; }

 private:
  size_t fRowBytes;
  size_t fRowsPerBlock;
  size_t fRows = 0;
  std::vector<std::unique_ptr<uint8_t[]>> fBlocks;
};

}  // namespace korvel::source
