/*
 * Owns Windows global memory and gives bounds-checked access to it. TGlobalBlock frees its handle
 * and passes it on when moved; TLockedBlock only borrows a handle, locks it and checks reads and
 * writes against the block's size. A TLockedBlock must therefore be gone before the block it looks
 * at is freed.
 */
#include "twain/connection/global_block.h"

#include <cstring>
#include <utility>

#include "win/memory.h"

namespace korvel::gmem {

TGlobalBlock TGlobalBlock::Allocate(size_t bytes) { return TGlobalBlock(GlobalAlloc(GHND, bytes)); }

TGlobalBlock::~TGlobalBlock() { Free(); }

TGlobalBlock::TGlobalBlock(TGlobalBlock&& other) noexcept
    : fHandle(std::exchange(other.fHandle, nullptr)) {}

TGlobalBlock& TGlobalBlock::operator=(TGlobalBlock&& other) noexcept {
  // Without this test a self-move would free the block and lose its contents.
  if (this != &other) {
    Free();
    fHandle = std::exchange(other.fHandle, nullptr);
  }
  return *this;
}

void TGlobalBlock::Free() {
  if (fHandle != nullptr) GlobalFree(fHandle);
  // Cleared so that a second Free, or the destructor after it, does nothing.
  fHandle = nullptr;
}

TLockedBlock::TLockedBlock(HGLOBAL handle) : fHandle(handle), fData(nullptr), fSize(0) {
  if (handle == nullptr) return;
  fData = static_cast<uint8_t*>(GlobalLock(handle));
  // Windows may round an allocation up, so this size can exceed the bytes asked for.
  if (fData != nullptr) fSize = GlobalSize(handle);
}

TLockedBlock::~TLockedBlock() {
  if (fData != nullptr) GlobalUnlock(fHandle);
}

bool TLockedBlock::Fits(size_t offset, size_t count, size_t itemSize) const {
  // The offset is tested first, as fSize - offset below would wrap round if it were larger.
  if (fData == nullptr || offset > fSize) return false;
  // Divides instead of multiplying, so a huge count cannot overflow: with 100 bytes, offset 20 and
  // 8-byte items, 80 / 8 admits up to 10.
  return itemSize == 0 || count <= (fSize - offset) / itemSize;
}

bool TLockedBlock::Read16(size_t offset, uint16_t& value) const {
  if (!Fits(offset, 1, sizeof value)) return false;
  // Copies bytes because the offset need not be aligned for the value's type.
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
