/*
 * Finds the chart's colour at one point in integers: grid lines win over patches, and patches over
 * the colour ramps.
 */
#include "sources/virtual/device/chart.h"

#include <cstddef>

#include "sources/virtual/device/chart_geometry.h"

namespace vscan {

using namespace chart;

Rgb16 ChartAt(int32_t page, int64_t x, int64_t y) {
  const int64_t inCellX = FloorMod(x, kInch);
  const int64_t inCellY = FloorMod(y, kInch);
  if (inCellX < kGridLine || inCellY < kGridLine) return Rgb16{0, 0, 0};
  if (InPatch(inCellX) && InPatch(inCellY)) {
    // On page 0 the cell at column 2, row 1 gives 2 + 3 = 5, the yellow patch.
    const int64_t cell = FloorDiv(x, kInch) + 3 * FloorDiv(y, kInch) + page;
    return kPatches[static_cast<size_t>(FloorMod(cell, 8))];
  }
  return Rgb16{Triangle(x, kRedPeriod), Triangle(y, kGreenPeriod),
               Triangle(x + 2 * y + page * kPageShift, kBluePeriod)};
}

}  // namespace vscan
