// korvel-scan as a user runs it: 20 pages of 300-dpi colour from the feeder
// of SANE's test backend into PDF files, against scanimage --batch writing
// the same pages as PNM files, in interleaved rounds of one run; then the
// peak memory of 20 against 100 pages of the virtual scanner's feeder into
// one PDF.
// Goals: throughput at least 0.9 of scanimage's; peak resident memory at
// most one page plus 64 MiB; the peak flat in the number of pages.
//
// Both commands run from their start to their exit in a fresh folder. The
// test backend's feeder holds ten sheets (it is empty after ten scans of one
// opening, and no option gives it more), so the 20 pages of a round are two
// batches of ten on each side, one after the other (korvel-scan, scanimage,
// korvel-scan, scanimage), each a whole run of its command: korvel-scan writes
// two PDFs of ten pages, and pays its start twice as scanimage does. The
// growth with the page count is measured on the virtual scanner, whose feeder
// holds as many as its profile says.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "process_run.h"
#include "twain_test_environment.h"

namespace {

using namespace korvel::bench;
namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kTestFeederPages = 10;
constexpr int kBatchesPerRound = 2;

// 200 x 200 mm at 300 dpi: 2362 x 2362 pixels, 16 MiB a page.
const std::vector<std::string> kSaneColour{"--mode", "Color", "--resolution", "300", "-l", "0",
                                           "-t",     "0",     "-x",           "200", "-y", "200"};

size_t FilesIn(const fs::path& folder, const std::string& extension) {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == extension) ++count;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = RoundsFromArguments(argc, argv, 5);
  korvel::test::TwainTestEnvironment env;
  env.UseSaneTestBackend("number_of_devices 1\ntest-picture \"Color pattern\"\n");
  // As a user runs it: a SANE listing answers the asks of the next seconds
  // and the scanner driver outlives a session by a little (the tests list
  // afresh and start a driver for each session).
  unsetenv("KORVEL_SANE_FRESH_MS");
  unsetenv("KORVEL_SANE_WORKER_LINGER_MS");
  const fs::path work =
      fs::temp_directory_path() / ("korvel-scan-bench-" + std::to_string(getpid()));

  std::vector<std::string> ours{"-d",       "Noname frontend-tester", "--source", "ADF", "-b", "-o",
                                "stack.pdf"};
  ours.insert(ours.end(), kSaneColour.begin(), kSaneColour.end());
  std::vector<std::string> theirs{"-d",      "test:0",      "--source", "Automatic Document Feeder",
                                  "--batch", "--format=pnm"};
  theirs.insert(theirs.end(), kSaneColour.begin(), kSaneColour.end());

  // A first run of each loads what later ones find in the page cache.
  Finished scan = Run(KORVEL_SCAN_PROGRAM, ours, work);
  if (!fs::exists(work / "stack.pdf")) Fail("korvel-scan wrote no stack.pdf");
  // scanimage ends a batch on the empty feeder with status 7 (out of documents).
  constexpr int kOutOfDocuments = 7;
  Run("scanimage", theirs, work, kOutOfDocuments);
  if (FilesIn(work, ".pnm") != kTestFeederPages) Fail("scanimage did not scan ten pages");
  const double pageBytes = double(fs::file_size(work / "out1.pnm"));
  std::printf(
      "%d pages of 2362 x 2362 colour at 300 dpi, %s a page, as %d batches of the %d-sheet "
      "feeder on each side; %d rounds\n",
      kTestFeederPages * kBatchesPerRound, Mebibytes(pageBytes).c_str(), kBatchesPerRound,
      kTestFeederPages, rounds);

  std::vector<double> ourTimes, ourCpu, theirTimes, theirCpu, ratios, peaks;
  for (int round = 0; round < rounds; ++round) {
    Finished our, their;
    for (int batch = 0; batch < kBatchesPerRound; ++batch) {
      scan = Run(KORVEL_SCAN_PROGRAM, ours, work);
      our.seconds += scan.seconds;
      // With its scanner driver's, as scanimage's includes its backend's.
      our.cpuSeconds += scan.cpuSeconds + scan.leftCpuSeconds;
      our.peakBytes = std::max(our.peakBytes, scan.peakBytes);
      const Finished reference = Run("scanimage", theirs, work, kOutOfDocuments);
      their.seconds += reference.seconds;
      their.cpuSeconds += reference.cpuSeconds;
    }
    peaks.push_back(our.peakBytes);
    ourTimes.push_back(our.seconds);
    ourCpu.push_back(our.cpuSeconds);
    theirTimes.push_back(their.seconds);
    theirCpu.push_back(their.cpuSeconds);
    ratios.push_back(their.seconds / our.seconds);
  }
  std::printf(
      "korvel-scan into PDFs %s (CPU %s), scanimage into PNM files %s (CPU %s); "
      "medians (least to greatest)\n",
      MillisecondsSpread(ourTimes).c_str(), MillisecondsSpread(ourCpu).c_str(),
      MillisecondsSpread(theirTimes).c_str(), MillisecondsSpread(theirCpu).c_str());
  std::printf("throughput: %s of scanimage's, median of the rounds (goal >= 0.9)\n",
              RatioSpread(ratios).c_str());
  std::printf("peak memory: %s, %.1f MiB above one page (goal <= 64)\n",
              Mebibytes(Median(peaks)).c_str(), (Median(peaks) - pageBytes) / kMiB);

  // The virtual scanner's feeder, US letter at 300 dpi (2550 x 3300, 24 MiB a page).
  std::vector<double> pagePeaks;
  for (const int pages : {20, 100}) {
    env.AddProfile("feeder.profile",
                   "product_name = Bench Feeder\nflatbed = false\n"
                   "feeder = true\nfeeder_pages = " +
                       std::to_string(pages) + "\n");
    const Finished many = Run(KORVEL_SCAN_PROGRAM,
                              {"-d", "Bench Feeder", "--source", "ADF", "--mode", "Color",
                               "--resolution", "300", "-b", "-o", "stack.pdf"},
                              work);
    pagePeaks.push_back(many.peakBytes);
    std::printf("%3d virtual pages into one PDF: %s, peak memory %s\n", pages,
                Milliseconds(many.seconds).c_str(), Mebibytes(many.peakBytes).c_str());
  }
  std::printf("peak memory from 20 to 100 pages: %+.1f MiB (goal: flat)\n",
              (pagePeaks[1] - pagePeaks[0]) / kMiB);
  fs::remove_all(work);
  return 0;
}
