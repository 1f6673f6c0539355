/*
 * Cuts rectangles out of a scan and lays them out as rows in a caller's buffer. RenderStrip checks
 * the setup, strip, layout and buffer size before it touches the buffer, then has a RowRenderer
 * produce each row; a planar row goes through a chunky scratch row from which one channel is
 * picked. The size functions let a caller choose the row length and row count beforehand. PackBits
 * and UnpackBits work on finished rows and are not called by RenderStrip.
 */
#include "sources/virtual/device/render.h"

#include <algorithm>
#include <cstring>

namespace vscan {

namespace {

int PlaneIndex(Plane plane) {
  switch (plane) {
    case Plane::red:
      return 0;
    case Plane::green:
      return 1;
    case Plane::blue:
      return 2;
    case Plane::chunky:
      break;
  }
  return -1;
}

// The sums are 64-bit so that a large offset plus count can't wrap around and pass as inside.
bool InsideImage(const ScanSetup& setup, const Strip& strip) {
  return strip.firstCol >= 0 && strip.cols > 0 && strip.firstRow >= 0 && strip.rows > 0 &&
         int64_t{strip.firstCol} + strip.cols <= ScanWidth(setup) &&
         int64_t{strip.firstRow} + strip.rows <= ScanLength(setup);
}

}  // namespace

uint32_t StripRowBytes(const ScanSetup& setup, int32_t cols, Plane plane) {
  const uint32_t bits = plane == Plane::chunky ? setup.bitsPerPixel : BitsPerSample(setup);
  return static_cast<uint32_t>((int64_t{cols} * bits + 7) / 8);
}

uint32_t AlignedRowBytes(const ScanSetup& setup, int32_t cols, Plane plane, uint32_t alignment) {
  const uint32_t bytes = StripRowBytes(setup, cols, plane);
  // 101 columns of 24-bit RGB take 303 bytes; alignment 4 makes that 306 / 4 * 4 = 304. The
  // alignment need not be a power of two.
  return alignment == 0 ? bytes : (bytes + alignment - 1) / alignment * alignment;
}

bool RenderStrip(const ScanSetup& setup, const Strip& strip, const RowLayout& layout,
                 std::span<uint8_t> out) {
  return RenderStrip(RowRenderer(setup), strip, layout, out);
}

bool RenderStrip(const RowRenderer& renderer, const Strip& strip, const RowLayout& layout,
                 std::span<uint8_t> out) {
  const ScanSetup& setup = renderer.Setup();
  if (!renderer.Valid() || !InsideImage(setup, strip)) return false;
  const bool planar = layout.plane != Plane::chunky;
  if (planar && setup.pixelType != twain::TWPT_RGB) return false;
  const uint32_t rowBytes = StripRowBytes(setup, strip.cols, layout.plane);
  // The last row needs its padding too, so the buffer must hold rows * bytesPerRow in full.
  if (layout.bytesPerRow < rowBytes ||
      out.size() < static_cast<size_t>(layout.bytesPerRow) * strip.rows) {
    return false;
  }
  std::vector<uint8_t> chunky;
  if (planar) chunky.resize(StripRowBytes(setup, strip.cols, Plane::chunky));
  const size_t sampleBytes = BitsPerSample(setup) / 8;
  // Meaningful for planar layouts only, where RGB makes a sample 1 or 2 bytes. Blue of a 48-bit
  // pixel starts at 2 * 2 = 4, so pixel i is read from byte 6 * i + 4.
  const size_t channel = static_cast<size_t>(PlaneIndex(layout.plane)) * sampleBytes;
  for (int32_t r = 0; r < strip.rows; ++r) {
    uint8_t* row = out.data() + static_cast<size_t>(r) * layout.bytesPerRow;
    if (planar) {
      renderer.Render(strip.firstRow + r, strip.firstCol, strip.cols, chunky.data());
      for (int32_t i = 0; i < strip.cols; ++i) {
        std::memcpy(row + i * sampleBytes, chunky.data() + 3 * sampleBytes * i + channel,
                    sampleBytes);
      }
    } else {
      renderer.Render(strip.firstRow + r, strip.firstCol, strip.cols, row);
    }
    std::memset(row + rowBytes, 0, layout.bytesPerRow - rowBytes);
  }
  return true;
}

int32_t RowsPerBuffer(uint32_t bufferSize, uint32_t bytesPerRow) {
  // A zero row length gives no rows instead of a division by zero. 65536 bytes with rows of 2550
  // give 25; the rest of the buffer stays unused.
  if (bytesPerRow == 0) return 0;
  return static_cast<int32_t>(std::min<uint32_t>(bufferSize / bytesPerRow, 0x7FFFFFFF));
}

std::vector<uint8_t> PackBits(std::span<const uint8_t> row) {
  std::vector<uint8_t> packed;
  size_t i = 0;
  while (i < row.size()) {
    size_t run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      // Runs of 2 to 128 become headers 255 down to 129, so 128 is never written. The row A A A B
      // C C packs to 254 A, 0 B, 255 C.
      packed.push_back(static_cast<uint8_t>(257 - run));
      packed.push_back(row[i]);
      i += run;
      continue;
    }
    // Literals up to the next run of at least two equal bytes.
    size_t count = 1;
    // row[i] is known to differ from its successor, so the count starts at 1. Stopping before an
    // equal pair leaves that pair to the run branch.
    while (i + count < row.size() && count < 128 &&
           !(i + count + 1 < row.size() && row[i + count] == row[i + count + 1])) {
      ++count;
    }
    packed.push_back(static_cast<uint8_t>(count - 1));
    packed.insert(packed.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                  row.begin() + static_cast<std::ptrdiff_t>(i + count));
    i += count;
  }
  return packed;
}

std::vector<uint8_t> UnpackBits(std::span<const uint8_t> packed, size_t expectedSize) {
  std::vector<uint8_t> row;
  size_t i = 0;
  while (i < packed.size() && row.size() < expectedSize) {
    const uint8_t header = packed[i++];
    if (header < 128) {
      // Cut-off input yields the literals that are there, so the result can be shorter than
      // expectedSize.
      const size_t count = std::min<size_t>(size_t{header} + 1, packed.size() - i);
      row.insert(row.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                 packed.begin() + static_cast<std::ptrdiff_t>(i + count));
      i += count;
    } else if (header > 128 && i < packed.size()) {
      // Header 254 repeats the next byte 3 times. Header 128 matches neither branch and is skipped
      // without output.
      row.insert(row.end(), 257 - size_t{header}, packed[i++]);
    }
  }
  // The last packet may run past the row's end; the excess is dropped.
  row.resize(std::min(row.size(), expectedSize));
  return row;
}

}  // namespace vscan
