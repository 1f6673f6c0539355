/*
 * Measures time, processor use and memory for the benchmarks and formats the figures. TimingOf is
 * the core: it reads the process and child CPU clocks around one work, and ColdCopy and FreshPages
 * run their memory operations through it. InterleavedMedians instead collects plain wall times
 * from SecondsOf and reduces them with Median, which the spread formatters use too. Memory growth
 * comes from the kernel's own counters in /proc/self, which hold for the whole process.
 */
#include "bench_support.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace korvel::bench {

namespace {

// A "Vm...:  123 kB" line of /proc/self/status in bytes.
int64_t StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon in the prefix keeps a field from matching a longer name. atoll skips the blanks
    // and stops before "kB": "VmRSS:   1000 kB" gives 1000 * 1024 = 1024000.
    if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1) * 1024;
  }
  return 0;
}

// Lowers the peak resident memory the kernel reports to what is resident now.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

}  // namespace

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

namespace {

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Counts user and system time of children already waited for; a child still running adds nothing
// until it is reaped.
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

Timing TimingOf(const std::function<void()>& work) {
  // The CPU clocks are read before the wall clock starts and after it stops, so reading them does
  // not lengthen the wall time.
  const double cpu = ProcessCpuSeconds(), children = ChildrenCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  work();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {wall, ProcessCpuSeconds() - cpu, ChildrenCpuSeconds() - children};
}

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 3, 10 gives 2.5. No
// values give 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::vector<double> InterleavedMedians(int rounds,
                                       const std::vector<std::function<void()>>& works) {
  std::vector<std::vector<double>> times(works.size());
  for (int round = 0; round < rounds; ++round) {
    // The round is the outer loop, so two works run as A B A B and a slow phase of the machine
    // falls on both.
    for (size_t i = 0; i < works.size(); ++i) times[i].push_back(SecondsOf(works[i]));
  }
  std::vector<double> medians;
  for (auto& t : times) medians.push_back(Median(t));
  return medians;
}

PeakMemoryGrowth::PeakMemoryGrowth() {
  // The reset comes before the reading, so that an earlier, higher peak does not count as growth.
  // The peak belongs to the process: making a second object resets it for the first one as well.
  ResetPeak();
  fStart = StatusBytes("VmRSS");
}

int64_t PeakMemoryGrowth::Bytes() const { return StatusBytes("VmHWM") - fStart; }

Timing ColdCopy(const uint8_t* src, size_t size) {
  // An anonymous mapping gets its pages on first write, so their cost falls into the timed copy.
  // size must be at least 1: mmap refuses 0, which ends in the exception.
  void* fresh = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (fresh == MAP_FAILED) throw std::runtime_error("no memory for the reference copy");
  const Timing timing = TimingOf([&] {
    std::memcpy(fresh, src, size);
    // Keeps the copy from being left out as unused.
    volatile uint8_t last = static_cast<uint8_t*>(fresh)[size - 1];
    (void)last;
  });
  munmap(fresh, size);
  return timing;
}

PageCost FreshPages(size_t size, bool hugePages) {
  constexpr size_t kHuge = size_t{2} << 20;
  // The spare 2 MiB leave room to move the start up to the next 2 MiB boundary and still have size
  // bytes behind it.
  const size_t mapped = size + kHuge;
  void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::runtime_error("no memory for the page reference");
  // Rounds up to a multiple of 2 MiB: a block at 0x123000 gives 0x322FFF after the addition and
  // 0x200000 after the mask.
  auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) + kHuge - 1) &
                                             ~uintptr_t{kHuge - 1});
  // Has to precede the populating step, since the advice affects pages taken later.
  if (hugePages) madvise(aligned, size, MADV_HUGEPAGE);
  PageCost cost;
  cost.take = TimingOf([&] {
    if (madvise(aligned, size, MADV_POPULATE_WRITE) != 0)
      throw std::runtime_error("the system takes no pages in one step");
  });
  // Unmaps from the original block with the full length, not from the aligned address, so the
  // spare part goes too.
  cost.release = TimingOf([&] { munmap(block, mapped); });
  return cost;
}

std::string Milliseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  return text;
}

std::string MillisecondsSpread(const std::vector<double>& seconds) {
  // minmax_element on an empty list returns the end, which must not be dereferenced below.
  if (seconds.empty()) return "-";
  const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.1f ms (%.1f to %.1f)", Median(seconds) * 1e3, *low * 1e3,
                *high * 1e3);
  return text;
}

std::string RatioSpread(const std::vector<double>& ratios) {
  if (ratios.empty()) return "-";
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f (%.2f to %.2f)", Median(ratios), *low, *high);
  return text;
}

std::string Mebibytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
  return text;
}

int RoundsFromArguments(int argc, char** argv, int fallback) {
  for (int i = 1; i < argc; ++i) {
    // The first match decides. Text that is no number counts as 0 and is raised to 1, as a
    // negative number is; the fallback is returned unchanged.
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) return std::max(1, std::atoi(argv[i] + 9));
  }
  return fallback;
}

}  // namespace korvel::bench
