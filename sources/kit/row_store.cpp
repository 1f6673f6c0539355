#include "sources/kit/row_store.h"

#include <algorithm>

namespace korvel::source {
namespace {

// Blocks of about this size: few enough to index, small enough that the
// last one costs little beyond the rows in it.
constexpr size_t kBlockBytes = 4u << 20;

}  // namespace

RowStore::RowStore(size_t rowBytes)
    : fRowBytes(std::max<size_t>(rowBytes, 1)),
      fRowsPerBlock(std::max<size_t>(kBlockBytes / fRowBytes, 1)) {}

uint8_t* RowStore::Append() {
  if (fRows == fBlocks.size() * fRowsPerBlock) {
    fBlocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(fRowsPerBlock * fRowBytes));
  }
  const size_t y = fRows++;
  return fBlocks[y / fRowsPerBlock].get() + (y % fRowsPerBlock) * fRowBytes;
}

}  // namespace korvel::source
