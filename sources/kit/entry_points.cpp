/*
 * Routes memory calls and notices either to the function pointers of a manager's record or, when
 * none was given, to the platform's global memory. HandedBlock and BlockLock wrap these calls in
 * scopes, and both keep a reference to the EntryPoints, which must outlive them.
 */
#include "sources/kit/entry_points.h"

#include <cstring>
#include <new>

#include "win/memory.h"

namespace korvel::source {

using namespace twain;

namespace {

HGLOBAL Global(TW_HANDLE handle) { return static_cast<HGLOBAL>(handle); }

}  // namespace

std::optional<EntryPoints> EntryPoints::FromRecord(const TW_ENTRYPOINT& record) {
  if (record.Size < sizeof(TW_ENTRYPOINT) || record.DSM_Entry == nullptr ||
      record.DSM_MemAllocate == nullptr || record.DSM_MemFree == nullptr ||
      record.DSM_MemLock == nullptr || record.DSM_MemUnlock == nullptr) {
    return std::nullopt;
  }
  EntryPoints points;
  points.fGiven = true;
  points.fRecord = record;
  return points;
}

TW_HANDLE EntryPoints::Allocate(size_t bytes) const {
  // GHND asks for zeroed memory, so this path needs no memset.
  if (!fGiven) return GlobalAlloc(GHND, bytes);
  // The manager takes a 32-bit size; without this check 4294967296 bytes would be cut to a request
  // for 0.
  if (bytes > UINT32_MAX) return nullptr;
  TW_HANDLE handle = fRecord.DSM_MemAllocate(static_cast<TW_UINT32>(bytes));
  if (handle == nullptr) return nullptr;
  // The manager's functions promise no zero fill.
  if (void* data = fRecord.DSM_MemLock(handle)) {
    std::memset(data, 0, bytes);
    fRecord.DSM_MemUnlock(handle);
    return handle;
  }
  // A block that cannot be locked cannot be zeroed either, so it is given back and reported as no
  // block.
  fRecord.DSM_MemFree(handle);
  return nullptr;
}

void EntryPoints::Free(TW_HANDLE handle) const {
  if (handle == nullptr) return;
  if (fGiven) {
    fRecord.DSM_MemFree(handle);
  } else {
    GlobalFree(Global(handle));
  }
}

uint8_t* EntryPoints::Lock(TW_HANDLE handle) const {
  if (handle == nullptr) return nullptr;
  return static_cast<uint8_t*>(fGiven ? fRecord.DSM_MemLock(handle) : GlobalLock(Global(handle)));
}

void EntryPoints::Unlock(TW_HANDLE handle) const {
  if (fGiven) {
    fRecord.DSM_MemUnlock(handle);
  } else {
    GlobalUnlock(Global(handle));
  }
}

std::optional<size_t> EntryPoints::Size(TW_HANDLE handle) const {
  // The platform's table refuses a handle it does not know without touching it.
  const SIZE_T size = GlobalSize(Global(handle));
  // Zero means an unknown handle. With a manager's functions the block may still exist, so the
  // size is unknown; without them it is simply 0.
  if (size > 0 || !fGiven) return size;
  return std::nullopt;
}

TW_UINT16 EntryPoints::Notify(const TW_IDENTITY& source, const TW_IDENTITY& application,
                              TW_UINT16 message) const {
  if (!fGiven) return TWRC_FAILURE;
  // DSM_Entry takes pointers to non-const identities, so it gets copies and the caller's stay
  // unchanged.
  TW_IDENTITY origin = source;
  TW_IDENTITY destination = application;
  return fRecord.DSM_Entry(&origin, &destination, DG_CONTROL, DAT_NULL, message, nullptr);
}

HandedBlock::HandedBlock(const EntryPoints& memory, size_t bytes)
    : fMemory(memory), fHandle(memory.Allocate(bytes)) {
  if (fHandle == nullptr) throw std::bad_alloc();
}

HandedBlock::~HandedBlock() { fMemory.Free(fHandle); }

TW_HANDLE HandedBlock::Release() {
  TW_HANDLE handle = fHandle;
  // Leaves the destructor a null handle, which Free ignores.
  fHandle = nullptr;
  return handle;
}

BlockLock::BlockLock(const EntryPoints& memory, TW_HANDLE handle, size_t claimedSize)
    : fMemory(memory), fHandle(handle), fData(memory.Lock(handle)) {
  if (fData != nullptr) fSize = memory.Size(handle).value_or(claimedSize);
}

BlockLock::~BlockLock() {
  if (fData != nullptr) fMemory.Unlock(fHandle);
}

}  // namespace korvel::source
