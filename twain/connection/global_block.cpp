/*
 * Allocates, locks and frees global memory through one of two sets of functions, and bounds the
 * reads and writes made in a locked block. TBlockMemory picks the functions for each handle;
 * TGlobalBlock and TLockedBlock each carry a copy of it, so a block goes back through the same
 * choice it came from. A TLockedBlock does not own its handle, so the owner must outlive it.
 */
#include "twain/connection/global_block.h"

#include <cstring>
#include <utility>

#include "win/memory.h"

namespace korvel::gmem {

TBlockMemory::TBlockMemory(const twain::TW_ENTRYPOINT& points) {
  // The size is tested first: a record shorter than the structure may not hold the function
  // pointers at all.
  const bool complete = points.Size >= sizeof(twain::TW_ENTRYPOINT) &&
                        points.DSM_MemAllocate != nullptr && points.DSM_MemFree != nullptr &&
                        points.DSM_MemLock != nullptr && points.DSM_MemUnlock != nullptr;
  // Otherwise fPoints stays zeroed, and its Size of 0 is what makes IsManagers false.
  if (complete) fPoints = points;
}

namespace {

// A handle the platform's table knows; it refuses others without touching them.
bool IsPlatforms(HGLOBAL handle) {
  // GlobalSize returns 0 for an invalid handle but can also do so for a known one, so the last
  // error decides. It is cleared beforehand, or an old ERROR_INVALID_HANDLE could be taken for
  // this call's result.
  SetLastError(ERROR_SUCCESS);
  return GlobalSize(handle) != 0 || GetLastError() != ERROR_INVALID_HANDLE;
}

}  // namespace

bool TBlockMemory::IsPlatformBlock(HGLOBAL handle) const {
  return !IsManagers() || IsPlatforms(handle);
}

HGLOBAL TBlockMemory::Allocate(size_t bytes) const {
  if (!IsManagers()) return GlobalAlloc(GHND, bytes);
  // The manager's function takes a 32-bit count; without this test the cast would turn 4294967297
  // bytes into 1.
  if (bytes > UINT32_MAX) return nullptr;
  HGLOBAL handle = static_cast<HGLOBAL>(fPoints.DSM_MemAllocate(static_cast<uint32_t>(bytes)));
  if (handle == nullptr) return nullptr;
  // The manager's functions promise no zero fill.
  if (void* data = fPoints.DSM_MemLock(handle)) {
    std::memset(data, 0, bytes);
    fPoints.DSM_MemUnlock(handle);
    return handle;
  }
  // A block that cannot be locked cannot be zeroed, so it is given back and the caller sees a
  // failed allocation.
  fPoints.DSM_MemFree(handle);
  return nullptr;
}

void TBlockMemory::Free(HGLOBAL handle) const {
  if (handle == nullptr) return;
  if (IsPlatformBlock(handle)) {
    GlobalFree(handle);
  } else {
    fPoints.DSM_MemFree(handle);
  }
}

void* TBlockMemory::Lock(HGLOBAL handle) const {
  if (handle == nullptr) return nullptr;
  return IsPlatformBlock(handle) ? GlobalLock(handle) : fPoints.DSM_MemLock(handle);
}

void TBlockMemory::Unlock(HGLOBAL handle) const {
  if (IsPlatformBlock(handle)) {
    GlobalUnlock(handle);
  } else {
    fPoints.DSM_MemUnlock(handle);
  }
}

size_t TBlockMemory::Size(HGLOBAL handle) const {
  return IsPlatformBlock(handle) ? GlobalSize(handle) : kUnknownSize;
}

TGlobalBlock TGlobalBlock::Allocate(size_t bytes, TBlockMemory memory) {
  return TGlobalBlock(memory.Allocate(bytes), memory);
}

TGlobalBlock::~TGlobalBlock() { Free(); }

// The source is left with a null handle, so its destructor frees nothing and the block keeps one
// owner.
TGlobalBlock::TGlobalBlock(TGlobalBlock&& other) noexcept
    : fHandle(std::exchange(other.fHandle, nullptr)), fMemory(other.fMemory) {}

TGlobalBlock& TGlobalBlock::operator=(TGlobalBlock&& other) noexcept {
  if (this != &other) {
    // The old block must go while fMemory still describes it, before both members are replaced.
    Free();
    fHandle = std::exchange(other.fHandle, nullptr);
    fMemory = other.fMemory;
  }
  return *this;
}

HGLOBAL TGlobalBlock::Release() { return std::exchange(fHandle, nullptr); }

void TGlobalBlock::Free() {
  fMemory.Free(fHandle);
  fHandle = nullptr;
}

TLockedBlock::TLockedBlock(HGLOBAL handle, TBlockMemory memory)
    : fHandle(handle), fMemory(memory), fData(nullptr), fSize(0) {
  if (handle == nullptr) return;
  fData = static_cast<uint8_t*>(memory.Lock(handle));
  if (fData != nullptr) fSize = memory.Size(handle);
}

TLockedBlock::~TLockedBlock() {
  if (fData != nullptr) fMemory.Unlock(fHandle);
}

// Dividing the remaining bytes avoids the overflow that count * itemSize could have, and the
// offset test keeps the subtraction from wrapping. With a size of 10, offset 4 and items of 4
// bytes, 6 / 4 allows one item.
bool TLockedBlock::Fits(size_t offset, size_t count, size_t itemSize) const {
  if (fData == nullptr || offset > fSize) return false;
  return itemSize == 0 || count <= (fSize - offset) / itemSize;
}

bool TLockedBlock::Read16(size_t offset, uint16_t& value) const {
  if (!Fits(offset, 1, sizeof value)) return false;
  // Copied bytewise because the offset need not be aligned for the type.
  std::memcpy(&value, fData + offset, sizeof value);
  return true;
}

bool TLockedBlock::Read32(size_t offset, uint32_t& value) const {
  if (!Fits(offset, 1, sizeof value)) return false;
  std::memcpy(&value, fData + offset, sizeof value);
  return true;
}

bool TLockedBlock::Write16(size_t offset, uint16_t value) {
  if (!Fits(offset, 1, sizeof value)) return false;
  std::memcpy(fData + offset, &value, sizeof value);
  return true;
}

bool TLockedBlock::Write32(size_t offset, uint32_t value) {
  if (!Fits(offset, 1, sizeof value)) return false;
  std::memcpy(fData + offset, &value, sizeof value);
  return true;
}

}  // namespace korvel::gmem
