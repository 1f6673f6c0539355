// One image file format through LoadImageFile; KORVEL_FUZZ_FORMAT names it,
// and inputs of another format are left to that format's target.
#include "fuzz_file.h"
#include "image/image_error.h"
#include "image/image_file.h"
#include "image/image_limits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetKVMaxImagePixels(1 << 22);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static korvel::fuzz::TFuzzFile file;
  const std::string path = file.Write(data, size);
  if (FindFileFormat(path) != KORVEL_FUZZ_FORMAT) return -1;
  TKVBitmap bitmap;
  TIOParams params;
  try {
    LoadImageFile(path, bitmap, params);
  } catch (const EKVImageError&) {
  }
  return 0;
}
