#include "row_sums.h"

#include <stdexcept>

#if defined(__SSE2__)
#include <immintrin.h>
#define KORVEL_ROW_SUMS_X86 1
#endif

namespace kvview {

namespace {

// Sums [from, to) one sample at a time: the tail of the vector steps, and
// processors without them.
void SumSamples(const uint8_t* const* rows, size_t count, size_t from, size_t to, uint16_t* sums) {
  for (size_t i = from; i < to; ++i) {
    uint16_t sum = 0;
    for (size_t r = 0; r < count; ++r) sum = static_cast<uint16_t>(sum + rows[r][i]);
    sums[i] = sum;
  }
}

#if KORVEL_ROW_SUMS_X86
// A step reads a few bytes of each row in turn, which the processor's own
// prefetching does not follow, so each row is fetched ahead.
constexpr size_t kAhead = 512;

void FetchAhead(const uint8_t* p) {
  _mm_prefetch(reinterpret_cast<const char*>(p) + kAhead, _MM_HINT_T0);
}

// Sixteen bytes added to two sums of 16-bit lanes: all takes each lane whole
// (low byte + 256 x high byte, wrapping), high its high byte alone.
void AddBytePairs(const uint8_t* p, __m128i& all, __m128i& high) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  all = _mm_add_epi16(all, bytes);
  high = _mm_add_epi16(high, _mm_srli_epi16(bytes, 8));
}

// Stores the sums of sixteen samples: the low bytes' sums are what is left
// of all without 256 x the high bytes' (each below 65536, so the wrapping
// cancels out), then low and high are put back in the samples' order.
void StoreBytePairs(__m128i all, __m128i high, uint16_t* sums) {
  const __m128i low = _mm_sub_epi16(all, _mm_slli_epi16(high, 8));
  __m128i* out = reinterpret_cast<__m128i*>(sums);
  _mm_storeu_si128(out, _mm_unpacklo_epi16(low, high));
  _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, high));
}

// 64 samples a step, added down all the rows in registers. Returns where
// the steps ended.
size_t SumSse2(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t length) {
  size_t i = 0;
  for (; i + 64 <= length; i += 64) {
    __m128i all0 = _mm_setzero_si128(), all1 = all0, all2 = all0, all3 = all0;
    __m128i high0 = all0, high1 = all0, high2 = all0, high3 = all0;
    for (size_t r = 0; r < count; ++r) {
      const uint8_t* p = rows[r] + i;
      FetchAhead(p);
      AddBytePairs(p, all0, high0);
      AddBytePairs(p + 16, all1, high1);
      AddBytePairs(p + 32, all2, high2);
      AddBytePairs(p + 48, all3, high3);
    }
    StoreBytePairs(all0, high0, sums + i);
    StoreBytePairs(all1, high1, sums + i + 16);
    StoreBytePairs(all2, high2, sums + i + 32);
    StoreBytePairs(all3, high3, sums + i + 48);
  }
  return i;
}

// Sixteen bytes as sixteen 16-bit lanes.
__attribute__((target("avx2"))) __m256i WidenedAt(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The same steps in lanes twice as wide.
__attribute__((target("avx2"))) size_t SumAvx2(const uint8_t* const* rows, size_t count,
                                               uint16_t* sums, size_t length) {
  size_t i = 0;
  for (; i + 64 <= length; i += 64) {
    __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;
    for (size_t r = 0; r < count; ++r) {
      const uint8_t* p = rows[r] + i;
      FetchAhead(p);
      s0 = _mm256_add_epi16(s0, WidenedAt(p));
      s1 = _mm256_add_epi16(s1, WidenedAt(p + 16));
      s2 = _mm256_add_epi16(s2, WidenedAt(p + 32));
      s3 = _mm256_add_epi16(s3, WidenedAt(p + 48));
    }
    __m256i* out = reinterpret_cast<__m256i*>(sums + i);
    _mm256_storeu_si256(out, s0);
    _mm256_storeu_si256(out + 1, s1);
    _mm256_storeu_si256(out + 2, s2);
    _mm256_storeu_si256(out + 3, s3);
  }
  return i;
}
#endif

bool HasAvx2() {
#if KORVEL_ROW_SUMS_X86
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

std::vector<RowSumPath> AvailableRowSumPaths() {
  std::vector<RowSumPath> paths{RowSumPath::kSamples};
#if KORVEL_ROW_SUMS_X86
  paths.push_back(RowSumPath::kSse2);
#endif
  if (HasAvx2()) paths.push_back(RowSumPath::kAvx2);
  return paths;
}

void SumByteRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t length) {
  static const RowSumPath fastest = AvailableRowSumPaths().back();
  SumByteRows(fastest, rows, count, sums, length);
}

void SumByteRows(RowSumPath path, const uint8_t* const* rows, size_t count, uint16_t* sums,
                 size_t length) {
  size_t done = 0;
  switch (path) {
    case RowSumPath::kSamples:
      break;
#if KORVEL_ROW_SUMS_X86
    case RowSumPath::kSse2:
      done = SumSse2(rows, count, sums, length);
      break;
    case RowSumPath::kAvx2:
      if (!HasAvx2()) throw std::invalid_argument("this processor has no AVX2 instructions");
      done = SumAvx2(rows, count, sums, length);
      break;
#else
    default:
      throw std::invalid_argument("this processor has no x86 vector instructions");
#endif
  }
  SumSamples(rows, count, done, length, sums);
}

}  // namespace kvview
