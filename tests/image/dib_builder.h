// Building DIBs byte by byte for the import and BMP tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct DibSpec {
  int32_t width = 1;
  int32_t height = 1;  // positive: bottom-up
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t clrUsed = 0;
  int32_t pelsPerMeter = 0;
  std::vector<uint32_t> table = {};  // 0x00RRGGBB entries, or the three bit masks
  // Rows as stored (bottom row first for positive heights), unpadded.
  std::vector<std::vector<uint8_t>> rows = {};
};

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

inline std::vector<uint8_t> BuildDib(const DibSpec& s) {
  std::vector<uint8_t> out;
  Put32(out, 40);
  Put32(out, uint32_t(s.width));
  Put32(out, uint32_t(s.height));
  Put16(out, 1);
  Put16(out, s.bitCount);
  Put32(out, s.compression);
  Put32(out, 0);
  Put32(out, uint32_t(s.pelsPerMeter));
  Put32(out, uint32_t(s.pelsPerMeter));
  Put32(out, s.clrUsed);
  Put32(out, 0);
  for (uint32_t entry : s.table) Put32(out, entry);
  size_t stride = (size_t(s.width) * s.bitCount + 31) / 32 * 4;
  for (const auto& row : s.rows) {
    std::vector<uint8_t> padded(stride, 0);
    std::memcpy(padded.data(), row.data(), std::min(stride, row.size()));
    out.insert(out.end(), padded.begin(), padded.end());
  }
  return out;
}

// The BMP file: file header, then the DIB.
inline std::vector<uint8_t> BuildBmp(const DibSpec& s) {
  std::vector<uint8_t> dib = BuildDib(s);
  std::vector<uint8_t> out = {'B', 'M'};
  Put32(out, uint32_t(14 + dib.size()));
  Put32(out, 0);
  Put32(out, uint32_t(14 + 40 + 4 * s.table.size()));
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}
