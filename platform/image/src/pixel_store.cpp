#include "image/pixel_store.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "image/image_error.h"

// calloc hands large blocks over as fresh pages that the system commits on
// first write, unlike a value-initialised container, which writes every byte.
TPixelStore::TPixelStore(size_t size) : fSize(size) {
  if (size == 0) return;
  fBytes.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
  if (!fBytes)
    throw EKVImageError("Not enough memory for an image of " + std::to_string(size) + " bytes");
}

TPixelStore::TPixelStore(const TPixelStore& other) : TPixelStore(other.fSize) {
  if (fSize) std::memcpy(fBytes.get(), other.fBytes.get(), fSize);
}

TPixelStore& TPixelStore::operator=(const TPixelStore& other) {
  if (this != &other) *this = TPixelStore(other);
  return *this;
}

void TPixelStore::TFree::operator()(uint8_t* bytes) const { std::free(bytes); }
