// What every benchmark of this folder shares: timings taken in interleaved
// rounds, so each figure and its reference see the same machine load, the
// growth of the process's peak memory, and the reference copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvel::bench {

double SecondsOf(const std::function<void()>& work);

// The median time of each work over `rounds` rounds; in every round each
// work runs once, in turn.
std::vector<double> InterleavedMedians(int rounds, const std::vector<std::function<void()>>& works);

double Median(std::vector<double> values);

// The process's peak resident memory above what it held when made.
class PeakMemoryGrowth {
 public:
  PeakMemoryGrowth();
  int64_t Bytes() const;

 private:
  int64_t fStart;
};

// Copies size bytes from src into newly allocated memory and frees it: the
// cheapest way to put an image into memory the process did not hold yet.
void CopyIntoFreshPages(const uint8_t* src, size_t size);

// "12.3 ms", "99.6 MiB".
std::string Milliseconds(double seconds);
std::string Mebibytes(double bytes);

// The rounds given as --rounds=N, else `fallback`.
int RoundsFromArguments(int argc, char** argv, int fallback);

}  // namespace korvel::bench
