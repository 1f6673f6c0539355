// Windows global memory blocks as the engine exchanges them with a source:
// one owner frees the block, and every access stays inside its size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "twain/protocol/twain2_protocol.h"
#include "win/types.h"

namespace korvel::gmem {

// Where the blocks of a session come from: the platform's global memory, or
// the memory functions a TWAIN 2 manager gave (its sources use them too).
// With the manager's, a handle that the platform's table knows (a source
// that allocates from the platform) is still locked and freed there.
class TBlockMemory {
 public:
  TBlockMemory() = default;
  // The manager's functions; the platform's when the record lacks one.
  explicit TBlockMemory(const twain::TW_ENTRYPOINT& points);

  bool IsManagers() const { return fPoints.Size != 0; }
  // Whether the platform's table holds the block, to be locked and freed there.
  bool IsPlatformBlock(HGLOBAL handle) const;
  // Zero-initialised; null on failure.
  HGLOBAL Allocate(size_t bytes) const;
  void Free(HGLOBAL handle) const;
  void* Lock(HGLOBAL handle) const;
  void Unlock(HGLOBAL handle) const;
  // The block's size; kUnknownSize for a block of the manager's functions
  // that the platform does not know, since they tell no size.
  size_t Size(HGLOBAL handle) const;
  static constexpr size_t kUnknownSize = SIZE_MAX;

 private:
  twain::TW_ENTRYPOINT fPoints{};
};

// Owns a global memory handle and frees it when it goes.
class TGlobalBlock {
 public:
  TGlobalBlock() : fHandle(nullptr) {}
  // The memory is the one the block came from, as every owner must say.
  TGlobalBlock(HGLOBAL handle, TBlockMemory memory) : fHandle(handle), fMemory(memory) {}
  // A zero-initialised block (movable in the platform's memory); check
  // Handle() for failure.
  static TGlobalBlock Allocate(size_t bytes, TBlockMemory memory);
  ~TGlobalBlock();
  TGlobalBlock(TGlobalBlock&& other) noexcept;
  TGlobalBlock& operator=(TGlobalBlock&& other) noexcept;
  TGlobalBlock(const TGlobalBlock&) = delete;
  TGlobalBlock& operator=(const TGlobalBlock&) = delete;

  HGLOBAL Handle() const { return fHandle; }
  // Gives the block to the caller, who frees it from then on.
  HGLOBAL Release();
  void Free();

 private:
  HGLOBAL fHandle;
  TBlockMemory fMemory;
};

// Locks a block for its lifetime. Reads and writes outside the block's size
// fail instead of touching memory.
class TLockedBlock {
 public:
  TLockedBlock(HGLOBAL handle, TBlockMemory memory);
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
  TBlockMemory fMemory;
  uint8_t* fData;
  size_t fSize;
};

}  // namespace korvel::gmem
