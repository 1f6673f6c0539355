// Strips of a scan in the layouts of a TWAIN memory transfer, computed on
// demand so a page never needs to exist whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sources/virtual/device/row_renderer.h"
#include "sources/virtual/device/scan.h"

namespace vscan {

// A rectangle of the image in pixels, as TW_IMAGEMEMXFER's offsets and counts.
struct Strip {
  int32_t firstCol = 0;
  int32_t cols = 0;
  int32_t firstRow = 0;
  int32_t rows = 0;
};

// Chunky rows, or one plane (0 R, 1 G, 2 B) of a planar RGB image.
enum class Plane { chunky, red, green, blue };

struct RowLayout {
  uint32_t bytesPerRow = 0;  // >= the bytes of the strip's columns
  Plane plane = Plane::chunky;
};

// Bytes of `cols` pixels of one row in the layout (planar: one sample each).
uint32_t StripRowBytes(const ScanSetup& setup, int32_t cols, Plane plane);
// StripRowBytes rounded up to a multiple of `alignment`.
uint32_t AlignedRowBytes(const ScanSetup& setup, int32_t cols, Plane plane, uint32_t alignment);

// Writes strip.rows rows, bytesPerRow apart, into `out`; padding bytes are 0.
// Returns false, writing nothing, when `out` is too small, the layout's rows
// are shorter than the strip's columns, or the strip lies outside the image.
bool RenderStrip(const ScanSetup& setup, const Strip& strip, const RowLayout& layout,
                 std::span<uint8_t> out);
// The same with the scan's renderer, prepared once for all its strips.
bool RenderStrip(const RowRenderer& renderer, const Strip& strip, const RowLayout& layout,
                 std::span<uint8_t> out);

// The rows that fit a buffer of `bufferSize` bytes with rows `bytesPerRow` long.
int32_t RowsPerBuffer(uint32_t bufferSize, uint32_t bytesPerRow);

// TWCP_PACKBITS encoding of one row.
std::vector<uint8_t> PackBits(std::span<const uint8_t> row);
std::vector<uint8_t> UnpackBits(std::span<const uint8_t> packed, size_t expectedSize);

}  // namespace vscan
