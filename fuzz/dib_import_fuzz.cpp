// A DIB block as a source hands it over in a native transfer.
#include <cstring>

#include "image/dib_import.h"
#include "image/image_error.h"
#include "image/image_limits.h"
#include "win/memory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetKVMaxImagePixels(1 << 22);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block == nullptr) return 0;
  if (size) std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  TKVBitmap bitmap;
  try {
    ImportDIB(block, bitmap);
  } catch (const EKVImageError&) {
  }
  GlobalFree(block);
  return 0;
}
