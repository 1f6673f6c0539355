// The floating-point exception mask: the processor's real x87 control word
// and SSE MXCSR, read and written together.
#include "win/fpu.h"

#include <cstdint>

#if !defined(__x86_64__) && !defined(__i386__)
#error "The exception mask is kept in the x87 control word and MXCSR of an x86 processor."
#endif

namespace {

struct Bit {
  unsigned int windows;
  uint16_t x87;
  uint32_t sse;
};

// Windows bit, x87 control word mask bit, MXCSR mask bit.
constexpr Bit kBits[] = {
    {_EM_INVALID, 0x0001, 0x0080},    {_EM_DENORMAL, 0x0002, 0x0100},
    {_EM_ZERODIVIDE, 0x0004, 0x0200}, {_EM_OVERFLOW, 0x0008, 0x0400},
    {_EM_UNDERFLOW, 0x0010, 0x0800},  {_EM_INEXACT, 0x0020, 0x1000},
};

uint16_t readX87() {
  uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

void writeX87(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

uint32_t readSse() {
  uint32_t word = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(word));
  return word;
}

void writeSse(uint32_t word) { __asm__ volatile("ldmxcsr %0" : : "m"(word)); }

// The mask as the SSE unit holds it, which is what double arithmetic uses.
unsigned int currentMask() {
  const uint32_t sse = readSse();
  unsigned int mask = 0;
  for (const Bit& bit : kBits) {
    if ((sse & bit.sse) != 0) mask |= bit.windows;
  }
  return mask;
}

}  // namespace

unsigned int _controlfp(unsigned int newValue, unsigned int mask) {
  mask &= _MCW_EM;
  if (mask != 0) {
    uint16_t x87 = readX87();
    uint32_t sse = readSse();
    for (const Bit& bit : kBits) {
      if ((mask & bit.windows) == 0) continue;
      const bool masked = (newValue & bit.windows) != 0;
      x87 = masked ? x87 | bit.x87 : x87 & ~bit.x87;
      sse = masked ? sse | bit.sse : sse & ~bit.sse;
    }
    writeX87(x87);
    writeSse(sse);
  }
  return currentMask();
}
