// Windows global memory blocks as the engine exchanges them with a source:
// one owner frees the block, and every access stays inside its size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/types.h"

namespace korvel::gmem {

// Owns a global memory handle and frees it when it goes.
class TGlobalBlock {
 public:
  explicit TGlobalBlock(HGLOBAL handle = nullptr) : fHandle(handle) {}
  // A movable, zero-initialised block; check Handle() for failure.
  static TGlobalBlock Allocate(size_t bytes);
  ~TGlobalBlock();
  TGlobalBlock(TGlobalBlock&& other) noexcept;
  TGlobalBlock& operator=(TGlobalBlock&& other) noexcept;
  TGlobalBlock(const TGlobalBlock&) = delete;
  TGlobalBlock& operator=(const TGlobalBlock&) = delete;

  HGLOBAL Handle() const { return fHandle; }
  void Free();

 private:
  HGLOBAL fHandle;
};

// Locks a block for its lifetime. Reads and writes outside the block's size
// fail instead of touching memory.
class TLockedBlock {
 public:
  explicit TLockedBlock(HGLOBAL handle);
  ~TLockedBlock();
  TLockedBlock(const TLockedBlock&) = delete;
  TLockedBlock& operator=(const TLockedBlock&) = delete;

  bool Locked() const { return fData != nullptr; }
  size_t Size() const { return fSize; }
  // Whether count items of itemSize bytes fit from offset on.
  bool Fits(size_t offset, size_t count, size_t itemSize) const;
  bool Read16(size_t offset, uint16_t& value) const;
  bool Read32(size_t offset, uint32_t& value) const;
  bool Write16(size_t offset, uint16_t value);
  bool Write32(size_t offset, uint32_t value);
  const uint8_t* Data() const { return fData; }

 private:
  HGLOBAL fHandle;
  uint8_t* fData;
  size_t fSize;
};

}  // namespace korvel::gmem
