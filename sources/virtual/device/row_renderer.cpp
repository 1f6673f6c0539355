#include "sources/virtual/device/row_renderer.h"

#include <algorithm>
#include <cstring>

#include "sources/virtual/device/chart_geometry.h"

namespace vscan {

namespace {

using namespace chart;
using ChartSegment = RowRenderer::ChartSegment;

constexpr Rgb16 kBlack{0, 0, 0};
constexpr Rgb16 kWhite{65535, 65535, 65535};

// Columns whose blue is worked out together, in vector code.
constexpr int32_t kBlueBlock = 64;

void BlueOfBlock(const uint32_t* __restrict phases, uint32_t shift, uint16_t* __restrict blue) {
  for (int32_t k = 0; k < kBlueBlock; ++k) {
    const uint32_t phase = phases[k] + shift;
    blue[k] =
        BlueAtPhase(phase >= kBluePeriod ? phase - static_cast<uint32_t>(kBluePeriod) : phase);
  }
}

// The ramp shares of the chart's columns.
struct ChartColumns {
  const uint32_t* bluePhases;
  const uint16_t* reds;
};

// What a chart row shares between its pixels.
struct ChartRow {
  bool grid = false;     // the row runs along a grid line
  bool patches = false;  // the row crosses the patches
  uint8_t cellBase = 0;  // the row's and page's part of the cell number, modulo 8
  uint16_t green = 0;
  uint32_t blueShift = 0;  // the row's and page's part of the blue ramp's phase
};

ChartRow ChartRowAt(int32_t page, int64_t y) {
  const int64_t inCell = FloorMod(y, kInch);
  ChartRow row;
  row.grid = inCell < kGridLine;
  row.patches = InPatch(inCell);
  row.cellBase = static_cast<uint8_t>(FloorMod(3 * FloorDiv(y, kInch) + page, 8));
  row.green = Triangle(y, kGreenPeriod);
  row.blueShift = static_cast<uint32_t>(FloorMod(2 * y + page * kPageShift, kBluePeriod));
  return row;
}

// Calls put(i, colour) for columns [first, end) of a chart row, i counted
// from `origin`: the ramps, or one colour for a grid line or a patch.
template <class Put>
void ForChartSegment(const ChartSegment& segment, const ChartColumns& columns, const ChartRow& row,
                     int32_t first, int32_t end, int32_t origin, Put& put) {
  if (segment.kind == ChartSegment::grid || (segment.kind == ChartSegment::patch && row.patches)) {
    const Rgb16 colour =
        segment.kind == ChartSegment::grid ? kBlack : kPatches[(segment.cell + row.cellBase) & 7];
    for (int32_t col = first; col < end; ++col) put(col - origin, colour);
    return;
  }
  uint16_t blue[kBlueBlock];
  for (int32_t block = first; block < end; block += kBlueBlock) {
    BlueOfBlock(columns.bluePhases + block, row.blueShift, blue);
    const int32_t blockEnd = std::min(end, block + kBlueBlock);
    for (int32_t col = block; col < blockEnd; ++col) {
      put(col - origin, Rgb16{columns.reds[col], row.green, blue[col - block]});
    }
  }
}

// Calls put(i, colour) for the pixels of columns [first, first + cols) of a
// chart row.
template <class Put>
void ForChartPixels(const std::vector<ChartSegment>& segments, const ChartColumns& columns,
                    const ChartRow& row, int32_t first, int32_t cols, Put put) {
  if (row.grid) {
    for (int32_t i = 0; i < cols; ++i) put(i, kBlack);
    return;
  }
  const int32_t end = first + cols;
  auto segment = std::upper_bound(segments.begin(), segments.end(), first,
                                  [](int32_t col, const ChartSegment& s) { return col < s.end; });
  for (; segment != segments.end() && segment->begin < end; ++segment) {
    ForChartSegment(*segment, columns, row, std::max(first, segment->begin),
                    std::min(end, segment->end), first, put);
  }
}

// The same for a row of the glass image; `pixels` is null off the image.
template <class Put>
void ForGlassPixels(const int32_t* columns, const Rgb16* pixels, int32_t cols, Put put) {
  if (pixels == nullptr) {
    for (int32_t i = 0; i < cols; ++i) put(i, kWhite);
    return;
  }
  for (int32_t i = 0; i < cols; ++i) put(i, columns[i] < 0 ? kWhite : pixels[columns[i]]);
}

void PutLittleEndian16(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value & 0xFF);
  out[1] = static_cast<uint8_t>(value >> 8);
}

// Writes the pixels that forEach(put) produces in the setup's layout.
template <class ForEach>
void WritePixels(const ScanSetup& setup, ChannelOrder order, int32_t cols, uint8_t* out,
                 ForEach forEach) {
  // Where the red and the blue sample of a pixel go, in samples.
  const size_t red = order == ChannelOrder::bgr ? 2 : 0;
  const size_t blue = 2 - red;
  switch (setup.bitsPerPixel) {
    case 1: {
      std::memset(out, 0, (static_cast<size_t>(cols) + 7) / 8);
      const uint8_t threshold = setup.threshold;
      forEach([out, threshold](int32_t i, Rgb16 c) {
        if (!IsBlack(Grey16(c), threshold)) out[i / 8] |= static_cast<uint8_t>(0x80 >> i % 8);
      });
      break;
    }
    case 8:
      if (setup.pixelType == twain::TWPT_PALETTE) {
        forEach([out](int32_t i, Rgb16 c) { out[i] = PaletteIndex(c); });
      } else {
        forEach([out](int32_t i, Rgb16 c) { out[i] = static_cast<uint8_t>(Grey16(c) >> 8); });
      }
      break;
    case 16:
      forEach([out](int32_t i, Rgb16 c) { PutLittleEndian16(out + 2 * i, Grey16(c)); });
      break;
    case 24:
      forEach([out, red, blue](int32_t i, Rgb16 c) {
        uint8_t* p = out + 3 * static_cast<size_t>(i);
        p[red] = static_cast<uint8_t>(c.r >> 8);
        p[1] = static_cast<uint8_t>(c.g >> 8);
        p[blue] = static_cast<uint8_t>(c.b >> 8);
      });
      break;
    case 48:
      forEach([out, red, blue](int32_t i, Rgb16 c) {
        uint8_t* p = out + 6 * static_cast<size_t>(i);
        PutLittleEndian16(p + 2 * red, c.r);
        PutLittleEndian16(p + 2, c.g);
        PutLittleEndian16(p + 2 * blue, c.b);
      });
      break;
    default:
      break;
  }
}

// Column `col` at position x joins the last segment or starts the next.
void AddToSegments(std::vector<ChartSegment>& segments, int32_t col, int64_t x) {
  const int64_t inCell = FloorMod(x, kInch);
  ChartSegment next;
  next.kind = inCell < kGridLine ? ChartSegment::grid
              : InPatch(inCell)  ? ChartSegment::patch
                                 : ChartSegment::ramp;
  next.cell = static_cast<uint8_t>(FloorMod(FloorDiv(x, kInch), 8));
  if (!segments.empty() && segments.back().kind == next.kind && segments.back().cell == next.cell) {
    segments.back().end = col + 1;
    return;
  }
  next.begin = col;
  next.end = col + 1;
  segments.push_back(next);
}

}  // namespace

RowRenderer::RowRenderer(const ScanSetup& setup, ChannelOrder order)
    : fSetup(setup), fOrder(order), fValid(!CheckSetup(setup)) {
  if (!fValid) return;
  fWidth = ScanWidth(setup);
  fLength = ScanLength(setup);
  const auto width = static_cast<size_t>(fWidth);
  if (setup.source.glass) {
    fGlassColumns.resize(width);
    for (int32_t col = 0; col < fWidth; ++col) {
      fGlassColumns[static_cast<size_t>(col)] =
          setup.source.glass->ColumnAt(SamplePosition(setup, col, 0).x);
    }
  } else {
    fBluePhases.resize(width + kBlueBlock);
    fReds.resize(width);
    for (int32_t col = 0; col < fWidth; ++col) {
      const int64_t x = SamplePosition(setup, col, 0).x;
      fBluePhases[static_cast<size_t>(col)] = static_cast<uint32_t>(FloorMod(x, kBluePeriod));
      fReds[static_cast<size_t>(col)] = Triangle(x, kRedPeriod);
      AddToSegments(fChartSegments, col, x);
    }
  }
}

void RowRenderer::Render(int32_t row, int32_t firstCol, int32_t cols, uint8_t* out) const {
  const int64_t y = SamplePosition(fSetup, 0, row).y;
  const auto first = static_cast<size_t>(firstCol);
  if (const GlassImage* glass = fSetup.source.glass.get()) {
    const int32_t imageRow = glass->RowAt(y);
    const Rgb16* pixels = imageRow < 0 ? nullptr : glass->Row(imageRow);
    const int32_t* columns = fGlassColumns.data() + first;
    WritePixels(fSetup, fOrder, cols, out,
                [&](auto put) { ForGlassPixels(columns, pixels, cols, put); });
    return;
  }
  const ChartRow chartRow = ChartRowAt(fSetup.source.page, y);
  WritePixels(fSetup, fOrder, cols, out, [&](auto put) {
    ForChartPixels(fChartSegments, ChartColumns{fBluePhases.data(), fReds.data()}, chartRow,
                   firstCol, cols, put);
  });
}

}  // namespace vscan
