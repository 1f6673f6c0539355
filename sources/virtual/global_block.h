// Global memory blocks the source fills for the application: one owner until
// the block is handed over, and scoped locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "win/memory.h"

namespace vscan {

class GlobalBlock {
 public:
  // A movable, zero-filled block; throws std::bad_alloc when none is given.
  explicit GlobalBlock(size_t bytes);
  ~GlobalBlock();
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;

  HGLOBAL Handle() const { return fHandle; }
  // Gives the block to the application; the source no longer frees it.
  HGLOBAL Release();

 private:
  HGLOBAL fHandle;
};

// Locks a handle for the scope; an unknown handle gives an empty span.
class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL handle);
  ~GlobalLockScope();
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;

  bool Locked() const { return fData != nullptr; }
  std::span<uint8_t> Bytes() const { return {fData, fSize}; }

 private:
  HGLOBAL fHandle;
  uint8_t* fData;
  size_t fSize;
};

}  // namespace vscan
