#include "twain/transfers/swap_red_blue.h"

#include <cstring>
#include <utility>

// One clone per instruction set where the loader picks among them (an ELF
// system's indirect functions); a plain build elsewhere.
#if defined(__ELF__)
#define KORVEL_CLONE_PER_ISA __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define KORVEL_CLONE_PER_ISA
#endif

namespace korvel::engine {

namespace {

void SwapOne(const uint8_t* src, uint8_t* dst, size_t i) {
  dst[3 * i] = src[3 * i + 2];
  dst[3 * i + 1] = src[3 * i + 1];
  dst[3 * i + 2] = src[3 * i];
}

}  // namespace

// Blocks of a fixed number of pixels, which the compiler turns into byte
// shuffles on processors that have them; one clone per instruction set.
KORVEL_CLONE_PER_ISA void SwapRedAndBlue(const uint8_t* __restrict src, uint8_t* __restrict dst,
                                         size_t pixels) {
  constexpr size_t kBlock = 16;
  size_t i = 0;
  for (; i + kBlock <= pixels; i += kBlock) {
    for (size_t k = i; k < i + kBlock; ++k) SwapOne(src, dst, k);
  }
  for (; i < pixels; ++i) SwapOne(src, dst, i);
}

// Each block from a copy on the stack, so that the shuffles need not fear
// that their stores change what they read.
KORVEL_CLONE_PER_ISA void SwapRedAndBlueInPlace(uint8_t* pixels, size_t count) {
  constexpr size_t kBlock = 16;
  uint8_t block[3 * kBlock];
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    std::memcpy(block, pixels + 3 * i, sizeof block);
    for (size_t k = 0; k < kBlock; ++k) SwapOne(block, pixels + 3 * i, k);
  }
  for (; i < count; ++i) std::swap(pixels[3 * i], pixels[3 * i + 2]);
}

}  // namespace korvel::engine
