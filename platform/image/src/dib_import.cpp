#include "image/dib_import.h"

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
    if (fData) GlobalUnlock(fHandle);
  }
  const uint8_t* Data() const { return fData; }

 private:
  HGLOBAL fHandle;
  uint8_t* fData;
};

}  // namespace

void ImportDIB(HGLOBAL hDIB, TKVBitmap& Bitmap) {
  TGlobalLock lock(hDIB);
  ImportDIB(lock.Data(), GlobalSize(hDIB), Bitmap);
}

void ImportDIB(const uint8_t* data, size_t size, TKVBitmap& Bitmap) {
  if (data == nullptr) throw EKVImageError("Invalid DIB: the memory handle is not valid");
  kvimage::DecodeDIB(data, size, std::nullopt, kvimage::TDIBTarget::bilevelOrRGB, Bitmap);
}
