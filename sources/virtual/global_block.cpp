/*
 * Owns a global memory block until it is released, and holds a handle locked for a scope.
 */
#include "sources/virtual/global_block.h"

#include <new>

namespace vscan {

GlobalBlock::GlobalBlock(size_t bytes) : fHandle(GlobalAlloc(GHND, bytes)) {
  if (fHandle == nullptr) throw std::bad_alloc();
}

GlobalBlock::~GlobalBlock() {
  if (fHandle != nullptr) GlobalFree(fHandle);
}

HGLOBAL GlobalBlock::Release() {
  HGLOBAL handle = fHandle;
  // Keeps the destructor from freeing a block that now belongs to the caller.
  fHandle = nullptr;
  return handle;
}

GlobalLockScope::GlobalLockScope(HGLOBAL handle)
    : fHandle(handle), fData(static_cast<uint8_t*>(GlobalLock(handle))), fSize(0) {
  // A failed lock leaves size 0 and so an empty span.
  if (fData != nullptr) fSize = GlobalSize(handle);
}

GlobalLockScope::~GlobalLockScope() {
  if (fData != nullptr) GlobalUnlock(fHandle);
}

}  // namespace vscan
