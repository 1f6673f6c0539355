// Sums of rows of 8-bit samples, each way this processor can take: the vector
// steps and the samples after them, rows at any alignment, as many rows as a
// sum holds at the largest samples.
#include "row_sums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using kvview::RowSumPath;

uint8_t Mixed(size_t row, size_t i) {
  return static_cast<uint8_t>((row * 131 + i * 29 + (i >> 3)) ^ (row << 4));
}
uint8_t Largest(size_t /*row*/, size_t /*i*/) { return 255; }

struct RowSumCase {
  const char* name;
  size_t length;
  size_t count;
  size_t offset;  // of every row from an aligned start, and between rows
  uint8_t (*sample)(size_t row, size_t i);
};

// The case's rows, laid out with its offsets.
class Rows {
 public:
  explicit Rows(const RowSumCase& c)
      : fStride(c.length + c.offset), fBytes(c.count * fStride + c.offset + 64) {
    for (size_t r = 0; r < c.count; ++r) {
      uint8_t* row = fBytes.data() + c.offset + r * fStride;
      for (size_t i = 0; i < c.length; ++i) row[i] = c.sample(r, i);
      fStarts.push_back(row);
    }
  }
  const uint8_t* const* Starts() const { return fStarts.data(); }
  uint32_t Sum(size_t i) const {
    uint32_t sum = 0;
    for (const uint8_t* row : fStarts) sum += row[i];
    return sum;
  }

 private:
  size_t fStride;
  std::vector<uint8_t> fBytes;
  std::vector<const uint8_t*> fStarts;
};

const char* NameOf(RowSumPath path) {
  switch (path) {
    case RowSumPath::kSamples:
      return "samples";
    case RowSumPath::kSse2:
      return "SSE2";
    case RowSumPath::kAvx2:
      return "AVX2";
  }
  return "?";
}

TEST(SumByteRows, EachWayGivesTheSumOfEverySample) {
  const RowSumCase cases[] = {
      {"nothing", 0, 3, 0, Mixed},
      {"shorter than a step", 63, 5, 1, Mixed},
      {"exactly one step", 64, 2, 0, Mixed},
      {"a step and a tail", 65, 7, 3, Mixed},
      {"steps and a tail, odd rows", 1000, 15, 5, Mixed},
      {"one row", 200, 1, 7, Mixed},
      {"a band as the view reads it", 37500, 16, 4, Mixed},
      {"as many rows of 255 as a sum holds", 300, kvview::kRowsPerSum, 1, Largest},
  };
  for (const RowSumPath path : kvview::AvailableRowSumPaths()) {
    for (const RowSumCase& c : cases) {
      const Rows rows(c);
      std::vector<uint16_t> sums(c.length + 1, 0xBEEF);
      kvview::SumByteRows(path, rows.Starts(), c.count, sums.data(), c.length);
      for (size_t i = 0; i < c.length; ++i) {
        ASSERT_EQ(sums[i], rows.Sum(i)) << NameOf(path) << ", " << c.name << ", sample " << i;
      }
      EXPECT_EQ(sums[c.length], 0xBEEF) << NameOf(path) << ", " << c.name << ": wrote past the end";
    }
  }
}

TEST(SumByteRows, TheFastestWayIsTheDefault) {
  const std::vector<RowSumPath> paths = kvview::AvailableRowSumPaths();
  ASSERT_EQ(paths.front(), RowSumPath::kSamples);
  const RowSumCase c{"steps and a tail", 130, 9, 2, Mixed};
  const Rows rows(c);
  std::vector<uint16_t> sums(c.length);
  kvview::SumByteRows(rows.Starts(), c.count, sums.data(), c.length);
  for (size_t i = 0; i < c.length; ++i) ASSERT_EQ(sums[i], rows.Sum(i)) << "sample " << i;
}

}  // namespace
