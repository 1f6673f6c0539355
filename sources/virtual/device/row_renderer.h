// The rows of one scan as the source delivers them. What does not change
// from pixel to pixel (sample positions, the chart's columns, the glass
// image's columns) is worked out once per scan, so a pixel costs a table
// look-up and a few integer operations.
#pragma once

#include <cstdint>
#include <vector>

#include "sources/virtual/device/scan.h"

namespace vscan {

// Sample order of 24- and 48-bit pixels: TWAIN's, or the DIB's.
enum class ChannelOrder { rgb, bgr };

class RowRenderer {
 public:
  // Prepares nothing for a setup that CheckSetup refuses.
  explicit RowRenderer(const ScanSetup& setup, ChannelOrder order = ChannelOrder::rgb);

  const ScanSetup& Setup() const { return fSetup; }
  bool Valid() const { return fValid; }
  int32_t Width() const { return fWidth; }
  int32_t Length() const { return fLength; }

  // The bytes RenderRow writes for columns [firstCol, firstCol + cols) of the
  // row, first and third sample exchanged in bgr order. The columns and the
  // row must lie inside the scan.
  void Render(int32_t row, int32_t firstCol, int32_t cols, uint8_t* out) const;

  // Neighbouring columns of the chart in the same part of the same cell.
  struct ChartSegment {
    enum Kind : uint8_t { grid, patch, ramp };
    int32_t begin = 0;
    int32_t end = 0;
    Kind kind = ramp;
    uint8_t cell = 0;  // the cell's number along x, modulo 8
  };

 private:
  ScanSetup fSetup;
  ChannelOrder fOrder;
  bool fValid = false;
  int32_t fWidth = 0;
  int32_t fLength = 0;
  // Each chart column's share of the ramps: x within the blue ramp's period
  // (with room for whole blocks after the last column), and the red.
  std::vector<uint32_t> fBluePhases;
  std::vector<uint16_t> fReds;
  std::vector<ChartSegment> fChartSegments;
  std::vector<int32_t> fGlassColumns;  // image column of each scan column, -1 outside
};

}  // namespace vscan
