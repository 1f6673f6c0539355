/*
 * Ties global memory to scopes: one class frees a block unless it was released, the other unlocks
 * it.
 */
#include "sources/sane/global_memory.h"

#include <new>

namespace ksane {

GlobalBlock::GlobalBlock(size_t bytes) : fHandle(GlobalAlloc(GHND, bytes)) {
  if (fHandle == nullptr) throw std::bad_alloc();
}

GlobalBlock::~GlobalBlock() {
  if (fHandle != nullptr) GlobalFree(fHandle);
}

// Clearing the handle keeps the destructor from freeing a block that now belongs to the
// application.
HGLOBAL GlobalBlock::Release() {
  HGLOBAL handle = fHandle;
  fHandle = nullptr;
  return handle;
}

LockedBlock::LockedBlock(HGLOBAL handle)
    : fHandle(handle), fData(static_cast<uint8_t*>(GlobalLock(handle))) {
  if (fData != nullptr) fSize = GlobalSize(handle);
}

LockedBlock::~LockedBlock() {
  if (fData != nullptr) GlobalUnlock(fHandle);
}

}  // namespace ksane
