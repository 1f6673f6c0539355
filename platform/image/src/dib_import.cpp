/*
 * Brings a DIB from global memory into an image, by decoding a copy or, outside Windows, by taking
 * over the block itself. ImportAndFreeDIB owns the block from its first line: it tries KeepRows,
 * and if that declines, imports as usual and frees the block. Locks are scoped so that each is
 * released before the block is detached or freed.
 */
#include "image/dib_import.h"

#include <cstring>
#include <utility>
#include <vector>

#include "dib_decode.h"
#include "image/image_error.h"
#include "win/memory.h"

namespace {

class TGlobalLock {
 public:
  explicit TGlobalLock(HGLOBAL h) : fHandle(h), fData(static_cast<uint8_t*>(GlobalLock(h))) {}
  TGlobalLock(const TGlobalLock&) = delete;
  TGlobalLock& operator=(const TGlobalLock&) = delete;
  ~TGlobalLock() {
    // A failed GlobalLock leaves Data() null, and then there is no lock to give back.
    if (fData) GlobalUnlock(fHandle);
  }
  const uint8_t* Data() const { return fData; }

 private:
  HGLOBAL fHandle;
  uint8_t* fData;
};

// Frees a block unless it was given away.
class TBlockOwner {
 public:
  explicit TBlockOwner(HGLOBAL h) : fHandle(h) {}
  TBlockOwner(const TBlockOwner&) = delete;
  TBlockOwner& operator=(const TBlockOwner&) = delete;
  ~TBlockOwner() {
    if (fHandle) GlobalFree(fHandle);
  }
  HGLOBAL Handle() const { return fHandle; }
  void GivenAway() { fHandle = nullptr; }

 private:
  HGLOBAL fHandle;
};

#ifndef _WIN32
// Stored bottom-up rows turned top-down where they lie.
void FlipRows(uint8_t* bits, size_t stride, int32_t rows) {
  std::vector<uint8_t> row(stride);
  // Swaps from both ends inwards: of 5 rows, 0 and 4 and then 1 and 3 change places, and row 2
  // stays.
  for (int32_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = bits + static_cast<size_t>(top) * stride;
    uint8_t* b = bits + static_cast<size_t>(bottom) * stride;
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
}

// The block's rows made the image's, when the DIB and the block allow it.
bool KeepRows(TBlockOwner& block, TKVBitmap& bitmap) {
  std::optional<kvimage::TKeepableRows> rows;
  {
    // The inner scope ends this lock before the detach, which declines a block that is still
    // locked.
    const TGlobalLock lock(block.Handle());
    // A bad handle is left to the import, which says so.
    if (!lock.Data()) return false;
    // Raises an error for a DIB that does not fit; the caller's TBlockOwner then frees the block.
    rows = kvimage::KeepableRows(lock.Data(), GlobalSize(block.Handle()));
  }
  if (!rows) return false;
  // A block someone else holds locked is copied instead.
  auto* bytes = static_cast<uint8_t*>(KorvelGlobalDetach(block.Handle(), nullptr));
  if (bytes == nullptr) return false;
  // From here the bytes belong to the store, so the owner must not free them as well.
  block.GivenAway();
  // The store begins at the first row, behind the header and any table.
  TPixelStore store = TPixelStore::Adopt(bytes, static_cast<size_t>(rows->bitsStart),
                                         static_cast<size_t>(rows->stride) * rows->rows);
  if (rows->bottomUp) FlipRows(store.data(), static_cast<size_t>(rows->stride), rows->rows);
  bitmap.AdoptRows(std::move(store), rows->width, rows->rows, kv24RGB);
  return true;
}
#endif

}  // namespace

void ImportDIB(HGLOBAL hDIB, TKVBitmap& Bitmap) {
  TGlobalLock lock(hDIB);
  ImportDIB(lock.Data(), GlobalSize(hDIB), Bitmap);
}

void ImportDIB(const uint8_t* data, size_t size, TKVBitmap& Bitmap) {
  if (data == nullptr) throw EKVImageError("Invalid DIB: the memory handle is not valid");
  // The image becomes kv1g for 1 bit per pixel and kv24RGB for anything else.
  kvimage::DecodeDIB(data, size, std::nullopt, kvimage::TDIBTarget::bilevelOrRGB, Bitmap);
}

void ImportAndFreeDIB(HGLOBAL hDIB, TKVBitmap& Bitmap) {
  // Frees the block on every way out, errors included, unless KeepRows gave it away.
  TBlockOwner block(hDIB);
#ifndef _WIN32
  // When this returns false, block and image are untouched, so the import below can start afresh.
  if (KeepRows(block, Bitmap)) return;
#endif
  ImportDIB(block.Handle(), Bitmap);
}
