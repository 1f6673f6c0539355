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

// Wall time and the CPU time of all the process's threads (helper threads
// included) spent on one work; apart, that of the child processes the work
// started and waited for (a source's worker process).
struct Timing {
  double wall = 0;
  double cpu = 0;
  double childrenCpu = 0;
};
Timing TimingOf(const std::function<void()>& work);

// The median of values with their least and greatest: "12.3 ms (11.9 to 14.0)".
std::string MillisecondsSpread(const std::vector<double>& seconds);
// "0.42 (0.40 to 0.47)".
std::string RatioSpread(const std::vector<double>& ratios);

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

// The time of one copy of size bytes from src into memory freshly mapped
// from the system (so every page is taken on first write, as a new image's
// are); mapping it before and releasing it after are outside the timing.
Timing ColdCopy(const uint8_t* src, size_t size);

// The kernel's work alone for the pages of a new block of size bytes: the
// block freshly mapped, all its memory taken in one step (MADV_POPULATE_WRITE,
// no byte copied) and given back (munmap). hugePages advises 2 MiB pages
// (MADV_HUGEPAGE) for an aligned block first.
struct PageCost {
  Timing take, release;
};
PageCost FreshPages(size_t size, bool hugePages = false);

// "12.3 ms", "99.6 MiB".
std::string Milliseconds(double seconds);
std::string Mebibytes(double bytes);

// The rounds given as --rounds=N, else `fallback`.
int RoundsFromArguments(int argc, char** argv, int fallback);

}  // namespace korvel::bench
