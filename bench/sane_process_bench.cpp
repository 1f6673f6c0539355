// The SANE road as whole processes against scanimage's: a plain TWAIN
// application (plain_scan_app) that loads the built manager, opens the SANE
// source on the test device, scans the 600-dpi colour page and exits, from
// its spawn to its wait4, against scanimage with the same options, in
// interleaved rounds: into memory, in a memory and a native transfer
// (scanimage writing to /dev/null), and to a file (BMP against scanimage's
// PNM, TIFF against its TIFF). Goals: at least
// 0.9 of scanimage's throughput in each, and a peak resident memory of the
// application's process within one image plus 32 MiB.
//
// The source's scanner driver (its worker process, which runs libsane)
// starts in every process, as it must. By the program's default it outlives
// its last user for a moment, so the application exits without waiting for
// its sane_exit; adopted by the benchmark, the driver is waited for after
// the application's end and its CPU and peak are given apart.
// KORVEL_SANE_WORKER_LINGER_MS=0 in the environment has the application end
// it while closing the source instead.
//
// Then the fixed cost of such a process: a page of 5 x 5 mm, with the
// virtual scanner's demonstration devices installed beside the SANE one, as
// on a user's machine (the manager lists them too), against scanimage's.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "process_run.h"
#include "sane_test_page.h"
#include "twain_test_environment.h"

namespace {

using namespace korvel::bench;
namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;

struct Road {
  const char* name;
  std::vector<std::string> ours;    // the application's arguments
  std::vector<std::string> theirs;  // scanimage's, beside the page's options
  const char* file;                 // what the application writes, if anything
};

// The image's bytes from the application's "width x height x bits" line.
double ImageBytes(const fs::path& folder) {
  std::ifstream out(folder / "stdout.txt");
  long width = 0, height = 0, bits = 0;
  char x1 = 0, x2 = 0;
  if (!(out >> width >> x1 >> height >> x2 >> bits) || bits != 24)
    Fail("the application did not scan the colour page");
  return double(width) * double(height) * 3.0;
}

struct Figures {
  std::vector<double> times, cpu, peaks, leftCpu, leftPeaks, theirTimes, theirCpu, ratios;
};

void Print(const Road& road, const Figures& f, double imageBytes) {
  std::printf("%s: the application %s (CPU %s), scanimage %s (CPU %s)\n", road.name,
              MillisecondsSpread(f.times).c_str(), MillisecondsSpread(f.cpu).c_str(),
              MillisecondsSpread(f.theirTimes).c_str(), MillisecondsSpread(f.theirCpu).c_str());
  std::printf("  throughput: %s of scanimage's, median of the rounds (goal >= 0.9)\n",
              RatioSpread(f.ratios).c_str());
  std::printf(
      "  peak of the application's process: %s, %.1f MiB above the image (goal <= 32); the "
      "driver it left: CPU %s, peak %s\n",
      Mebibytes(Median(f.peaks)).c_str(), (Median(f.peaks) - imageBytes) / kMiB,
      MillisecondsSpread(f.leftCpu).c_str(), Mebibytes(Median(f.leftPeaks)).c_str());
}

// A small page with the demonstration devices installed, process against process.
void FixedCost(korvel::test::TwainTestEnvironment& env, const fs::path& work,
               const std::vector<std::string>& ours, int rounds) {
  std::string page = kSaneTestPageConf;
  for (size_t at; (at = page.find("200.0")) != std::string::npos;) page.replace(at, 5, "5.0");
  env.UseSaneTestBackend(page);
  const fs::path devices = fs::path(env.SourcesDirectory()) / "korvel_virtual";
  fs::copy(KORVEL_DEMO_DEVICES, devices,
           fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  std::vector<std::string> theirs = kScanimagePage;
  for (std::string& argument : theirs) {
    if (argument == "200") argument = "5";
  }
  theirs.insert(theirs.end(), {"--format=pnm", "-o", "/dev/null"});
  Run(PLAIN_SCAN_APP, ours, work);
  Run("scanimage", theirs, work);
  std::vector<double> times, cpu, theirTimes, theirCpu;
  for (int round = 0; round < rounds; ++round) {
    const Finished mine = Run(PLAIN_SCAN_APP, ours, work);
    times.push_back(mine.seconds);
    cpu.push_back(mine.cpuSeconds);
    const Finished other = Run("scanimage", theirs, work);
    theirTimes.push_back(other.seconds);
    theirCpu.push_back(other.cpuSeconds);
  }
  std::printf(
      "the fixed cost of a process, a 5 x 5 mm page with the demonstration devices installed, "
      "%d rounds: the application %s (CPU %s), scanimage %s (CPU %s)\n",
      rounds, MillisecondsSpread(times).c_str(), MillisecondsSpread(cpu).c_str(),
      MillisecondsSpread(theirTimes).c_str(), MillisecondsSpread(theirCpu).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = RoundsFromArguments(argc, argv, 7);
  AdoptOrphans();
  // Read before the test environment sets the tests' own.
  const char* lingerSetting = std::getenv("KORVEL_SANE_WORKER_LINGER_MS");
  const std::string linger = lingerSetting == nullptr ? "" : lingerSetting;
  korvel::test::TwainTestEnvironment env;
  env.UseSaneTestBackend(kSaneTestPageConf);
  // As a user runs it: the listing's and the driver's own lifetimes.
  unsetenv("KORVEL_SANE_FRESH_MS");
  if (linger.empty()) {
    unsetenv("KORVEL_SANE_WORKER_LINGER_MS");
  } else {
    setenv("KORVEL_SANE_WORKER_LINGER_MS", linger.c_str(), 1);
  }
  const fs::path work =
      fs::temp_directory_path() / ("korvel-sane-process-bench-" + std::to_string(getpid()));
  const std::string manager = env.ManagerPath();
  const std::string bmp = (work / "page.bmp").string(), tiff = (work / "page.tif").string();
  const Road roads[] = {
      {"into memory",
       {manager, kSaneTestSource, "memory"},
       {"--format=pnm", "-o", "/dev/null"},
       nullptr},
      {"native, the DIB as the image",
       {manager, kSaneTestSource, "native"},
       {"--format=pnm", "-o", "/dev/null"},
       nullptr},
      {"to a BMP file (scanimage: PNM)",
       {manager, kSaneTestSource, "bmp", bmp},
       {"--format=pnm", "-o", "page.pnm"},
       "page.bmp"},
      {"to a TIFF file",
       {manager, kSaneTestSource, "tiff", tiff},
       {"--format=tiff", "-o", "page.tif"},
       "page.tif"},
  };
  const auto scanimage = [](const Road& road) {
    std::vector<std::string> arguments = kScanimagePage;
    arguments.insert(arguments.end(), road.theirs.begin(), road.theirs.end());
    return arguments;
  };

  // A first run of each loads what later ones find in the page cache.
  double imageBytes = 0;
  for (const Road& road : roads) {
    Run(PLAIN_SCAN_APP, road.ours, work);
    imageBytes = ImageBytes(work);
    if (road.file != nullptr && fs::file_size(work / road.file) < imageBytes)
      Fail(std::string("the application wrote no whole ") + road.file);
    Run("scanimage", scanimage(road), work);
  }
  std::printf("4724 x 4724 colour at 600 dpi, %s; the driver's linger %s; %d rounds\n",
              Mebibytes(imageBytes).c_str(), linger.empty() ? "as the program's" : linger.c_str(),
              rounds);

  std::vector<Figures> figures(std::size(roads));
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < std::size(roads); ++i) {
      Figures& f = figures[i];
      const Finished ours = Run(PLAIN_SCAN_APP, roads[i].ours, work);
      f.times.push_back(ours.seconds);
      f.cpu.push_back(ours.cpuSeconds);
      f.peaks.push_back(ours.peakBytes);
      f.leftCpu.push_back(ours.leftCpuSeconds);
      f.leftPeaks.push_back(ours.leftPeakBytes);
      const Finished theirs = Run("scanimage", scanimage(roads[i]), work);
      f.theirTimes.push_back(theirs.seconds);
      f.theirCpu.push_back(theirs.cpuSeconds);
      f.ratios.push_back(theirs.seconds / ours.seconds);
    }
  }
  std::printf("medians (least to greatest)\n");
  for (size_t i = 0; i < std::size(roads); ++i) Print(roads[i], figures[i], imageBytes);

  FixedCost(env, work, roads[0].ours, rounds * 3);
  fs::remove_all(work);
  return 0;
}
