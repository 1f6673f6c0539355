// Sums of image rows of 8-bit samples, sample by sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvview {

// The most rows whose 8-bit samples a 16-bit sum holds: 257 x 255 = 65535.
constexpr size_t kRowsPerSum = 257;

// The ways of summing: one sample at a time, with the vector instructions
// every x86-64 processor has, and with those of later processors.
enum class RowSumPath { kSamples, kSse2, kAvx2 };

// The ways this processor can take, the fastest last.
std::vector<RowSumPath> AvailableRowSumPaths();

// sums[i] = rows[0][i] + ... + rows[count - 1][i] for i < length; count is
// at most kRowsPerSum. Each row is read once and each sum written once; the
// rows are read side by side, so no sum goes to memory and back.
void SumByteRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t length);
// The same the given way, which must be one of AvailableRowSumPaths().
void SumByteRows(RowSumPath path, const uint8_t* const* rows, size_t count, uint16_t* sums,
                 size_t length);

}  // namespace kvview
