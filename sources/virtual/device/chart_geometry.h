// The measures of the test chart, shared by the chart's definition and the
// renderer that works the chart out a row at a time.
#pragma once

#include <array>
#include <cstdint>

#include "sources/virtual/device/chart.h"

namespace vscan::chart {

inline constexpr int64_t kInch = 65536;
inline constexpr int64_t kGridLine = 1311;  // 0.02 inch
inline constexpr int64_t kPatchStart = kInch / 4;
inline constexpr int64_t kPatchEnd = kInch / 2;
inline constexpr int64_t kPageShift = 24248;  // 0.37 inch of the blue ramp per page
inline constexpr int64_t kRedPeriod = 2 * kInch;
inline constexpr int64_t kGreenPeriod = 2 * kInch;
inline constexpr int64_t kBluePeriod = 3 * kInch;

inline constexpr std::array<Rgb16, 8> kPatches{{
    {65535, 0, 0},
    {0, 65535, 0},
    {0, 0, 65535},
    {0, 65535, 65535},
    {65535, 0, 65535},
    {65535, 65535, 0},
    {65535, 65535, 65535},
    {32768, 32768, 32768},
}};

constexpr int64_t FloorMod(int64_t value, int64_t modulus) {
  const int64_t rest = value % modulus;
  return rest < 0 ? rest + modulus : rest;
}

constexpr int64_t FloorDiv(int64_t value, int64_t divisor) {
  return (value - FloorMod(value, divisor)) / divisor;
}

// The triangle wave at `phase` (0 <= phase < period): rising from 0 to 65535
// over the first half of `period` and back.
constexpr uint16_t TriangleAtPhase(int64_t phase, int64_t period) {
  const int64_t half = period / 2;
  const int64_t v = phase < half ? phase : period - 1 - phase;
  return static_cast<uint16_t>(v * 65535 / (half - 1));
}

constexpr uint16_t Triangle(int64_t t, int64_t period) {
  return TriangleAtPhase(FloorMod(t, period), period);
}

// TriangleAtPhase of the blue ramp by a 32 x 32-bit multiplication in place
// of the division, which vector units do too; the chart's tests check that
// it is exact for every phase of the period.
constexpr uint16_t BlueAtPhase(uint32_t phase) {
  constexpr uint32_t kPeriod = kBluePeriod;
  constexpr uint32_t kHalf = kPeriod / 2;
  constexpr uint64_t kScale = ((uint64_t{65535} << 32) + kHalf - 2) / (kHalf - 1);
  static_assert(kScale <= UINT32_MAX);
  const uint32_t v = phase < kHalf ? phase : kPeriod - 1 - phase;
  return static_cast<uint16_t>(uint64_t{v} * static_cast<uint32_t>(kScale) >> 32);
}

constexpr bool InPatch(int64_t inCell) { return inCell >= kPatchStart && inCell < kPatchEnd; }

}  // namespace vscan::chart
