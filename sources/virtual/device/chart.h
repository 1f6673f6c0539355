// The deterministic test chart on the virtual scanner's glass and feeder.
#pragma once

#include <cstdint>

namespace vscan {

struct Rgb16 {
  uint16_t r = 0;
  uint16_t g = 0;
  uint16_t b = 0;
  friend constexpr bool operator==(Rgb16, Rgb16) = default;
};

// Colour of the chart at a physical position given in 1/65536 inch from the
// top left corner of the scan area. `page` distinguishes feeder pages and
// sides (0 is the flatbed). The chart: a triangle-wave red ramp along x
// (period 2 in), green along y (period 2 in), blue along x + 2y shifted by the
// page (period 3 in), black grid lines 0.02 in wide every inch, and in each
// inch cell a saturated patch from 0.25 to 0.5 in of one of eight colours.
Rgb16 ChartAt(int32_t page, int64_t x, int64_t y);

// Grey of a colour: (77 R + 150 G + 29 B + 128) / 256, in 16 bits.
inline uint16_t Grey16(Rgb16 colour) {
  return static_cast<uint16_t>((77u * colour.r + 150u * colour.g + 29u * colour.b + 128u) >> 8);
}

// Black and white from grey: black when the high byte of the grey is below
// the threshold (0..255, ICAP_THRESHOLD's scale).
inline bool IsBlack(uint16_t grey16, uint8_t threshold) { return (grey16 >> 8) < threshold; }

}  // namespace vscan
