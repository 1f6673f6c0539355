// The global memory the source hands to the application (containers, DIBs):
// allocated in this one place, owned until handed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "win/memory.h"

namespace ksane {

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

// A handle locked for the scope; an unknown handle gives an empty span.
class LockedBlock {
 public:
  explicit LockedBlock(HGLOBAL handle);
  ~LockedBlock();
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;

  std::span<uint8_t> Bytes() const { return {fData, fSize}; }

 private:
  HGLOBAL fHandle;
  uint8_t* fData;
  size_t fSize = 0;
};

}  // namespace ksane
