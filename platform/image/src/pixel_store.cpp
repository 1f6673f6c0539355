#include "image/pixel_store.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "huge_pages.h"
#include "image/image_error.h"
#include "page_populator.h"

namespace {

// Below this a store's faults cost less than a thread.
constexpr size_t kCommitAheadFrom = size_t{16} << 20;

}  // namespace

TPixelStore::TPixelStore() = default;

// calloc hands large blocks over as fresh pages that the system commits on
// first write, unlike a value-initialised container, which writes every byte.
TPixelStore::TPixelStore(size_t size) : fSize(size) {
  if (size == 0) return;
  fBytes.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
  if (!fBytes)
    throw EKVImageError("Not enough memory for an image of " + std::to_string(size) + " bytes");
  kvimage::AdviseHugePages(fBytes.get(), size);
}

TPixelStore TPixelStore::Adopt(uint8_t* block, size_t offset, size_t size) {
  TPixelStore store;
  store.fBytes.reset(block);
  store.fOffset = offset;
  store.fSize = size;
  return store;
}

TPixelStore::TPixelStore(TPixelStore&& other) noexcept {
  other.StopCommitting();
  fBytes = std::move(other.fBytes);
  fOffset = std::exchange(other.fOffset, 0);
  fSize = std::exchange(other.fSize, 0);
}

TPixelStore& TPixelStore::operator=(TPixelStore&& other) noexcept {
  if (this == &other) return *this;
  StopCommitting();
  other.StopCommitting();
  fBytes = std::move(other.fBytes);
  fOffset = std::exchange(other.fOffset, 0);
  fSize = std::exchange(other.fSize, 0);
  return *this;
}

TPixelStore::~TPixelStore() { StopCommitting(); }

void TPixelStore::CommitAhead() {
  if (fSize < kCommitAheadFrom || fAhead || !kvimage::TPagePopulator::Helps()) return;
  try {
    fAhead = std::make_unique<kvimage::TPagePopulator>(data(), fSize);
  } catch (const std::exception&) {
    // No thread to spare: the writer's own faults take the memory.
  }
}

void TPixelStore::StopCommitting() { fAhead.reset(); }

void TPixelStore::Shrink(size_t size) {
  if (size >= fSize) return;
  StopCommitting();
  if (size == 0) {
    *this = TPixelStore();
    return;
  }
  // A large block shrinks where it lies; should the system refuse, the
  // larger block serves on.
  if (void* smaller = std::realloc(fBytes.get(), fOffset + size)) {
    static_cast<void>(fBytes.release());
    fBytes.reset(static_cast<uint8_t*>(smaller));
  }
  fSize = size;
}

TPixelStore::TPixelStore(const TPixelStore& other) : TPixelStore(other.fSize) {
  if (fSize) std::memcpy(data(), other.data(), fSize);
}

TPixelStore& TPixelStore::operator=(const TPixelStore& other) {
  if (this != &other) *this = TPixelStore(other);
  return *this;
}

void TPixelStore::TFree::operator()(uint8_t* bytes) const { std::free(bytes); }
