#include "sources/virtual/device/chart.h"

#include <array>
#include <cstddef>

namespace vscan {

namespace {

constexpr int64_t kInch = 65536;
constexpr int64_t kGridLine = 1311;  // 0.02 inch
constexpr int64_t kPatchStart = kInch / 4;
constexpr int64_t kPatchEnd = kInch / 2;
constexpr int64_t kPageShift = 24248;  // 0.37 inch of the blue ramp per page

constexpr std::array<Rgb16, 8> kPatches{{
    {65535, 0, 0},
    {0, 65535, 0},
    {0, 0, 65535},
    {0, 65535, 65535},
    {65535, 0, 65535},
    {65535, 65535, 0},
    {65535, 65535, 65535},
    {32768, 32768, 32768},
}};

int64_t FloorMod(int64_t value, int64_t modulus) {
  const int64_t rest = value % modulus;
  return rest < 0 ? rest + modulus : rest;
}

int64_t FloorDiv(int64_t value, int64_t divisor) {
  return (value - FloorMod(value, divisor)) / divisor;
}

// Triangle wave rising from 0 to 65535 over the first half of `period` and back.
uint16_t Triangle(int64_t t, int64_t period) {
  const int64_t half = period / 2;
  const int64_t phase = FloorMod(t, period);
  const int64_t v = phase < half ? phase : period - 1 - phase;
  return static_cast<uint16_t>(v * 65535 / (half - 1));
}

}  // namespace

Rgb16 ChartAt(int32_t page, int64_t x, int64_t y) {
  const int64_t inCellX = FloorMod(x, kInch);
  const int64_t inCellY = FloorMod(y, kInch);
  if (inCellX < kGridLine || inCellY < kGridLine) return Rgb16{0, 0, 0};
  if (inCellX >= kPatchStart && inCellX < kPatchEnd && inCellY >= kPatchStart &&
      inCellY < kPatchEnd) {
    const int64_t cell = FloorDiv(x, kInch) + 3 * FloorDiv(y, kInch) + page;
    return kPatches[static_cast<size_t>(FloorMod(cell, 8))];
  }
  return Rgb16{Triangle(x, 2 * kInch), Triangle(y, 2 * kInch),
               Triangle(x + 2 * y + page * kPageShift, 3 * kInch)};
}

uint16_t Grey16(Rgb16 colour) {
  return static_cast<uint16_t>((77u * colour.r + 150u * colour.g + 29u * colour.b + 128u) >> 8);
}

bool IsBlack(uint16_t grey16, uint8_t threshold) { return (grey16 >> 8) < threshold; }

}  // namespace vscan
