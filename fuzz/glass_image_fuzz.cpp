// An image file laid on the virtual scanner's glass, and points read from it.
#include "fuzz_file.h"
#include "fuzz_input.h"
#include "sources/virtual/device/glass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static korvel::fuzz::TFuzzFile file;
  const auto glass = vscan::LoadGlassImage(file.Write(data, size), vscan::Fixed{});
  if (!glass) return 0;
  // Points across an 8.5 x 11.69 inch glass and beyond, in 1/65536 inch.
  korvel::fuzz::TFuzzInput points(data, size);
  for (int i = 0; i < 16; ++i) {
    const int64_t x = points.Next<uint32_t>() % (20 << 16);
    const int64_t y = points.Next<uint32_t>() % (20 << 16);
    (void)glass.value()->At(x, y);
  }
  return 0;
}
