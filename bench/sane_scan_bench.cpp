// A 600-dpi colour scan of the SANE test backend's colour pattern over its
// whole area, through the whole road (engine, manager, SANE source, libsane)
// and through scanimage with the same options writing to /dev/null, in
// interleaved rounds of one run. Goals: the road's throughput at least 0.9 of
// scanimage's, and its peak memory within one image plus 32 MiB.
//
// Both sides start from a closed device and end with it closed again:
// scanimage from its start to its exit (loading libsane and the backend,
// sane_init, sane_open, the options, the scan, the image written to
// /dev/null, sane_close, sane_exit); the road from KVTW_Acquire to its return
// (the manager loaded and opened, the sources listed, the source opened with
// sane_open, the capabilities set, the buffered transfer into
// a fresh image, the source and the manager closed). The road keeps the image
// in memory, which scanimage does not: one copy of the image into fresh pages,
// measured in the same rounds, is what holding it costs at least. The SANE
// source's scanner driver (its worker program, which runs libsane) stays as
// long as the program keeps it between scans, so the first round starts it
// with sane_init and the later ones find it running, as the program's
// consecutive scans do; KORVEL_SANE_WORKER_LINGER_MS=0 in the environment
// starts it for every acquisition.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "image/bitmap.h"
#include "image/io_params.h"
#include "sane_test_page.h"
#include "twain/acquisition/acquire.h"
#include "twain/parameters/twain_params.h"
#include "twain_test_environment.h"

extern char** environ;

namespace {

using namespace korvel::bench;

constexpr double kMiB = 1024.0 * 1024.0;

// The engine with the test backend's device selected, scanning colour at 600 dpi.
class Road {
 public:
  Road() {
    // The program's own driver lifetime, not the tests' one driver per session,
    // unless the environment asked for one.
    if (fLinger.empty()) {
      unsetenv("KORVEL_SANE_WORKER_LINGER_MS");
    } else {
      setenv("KORVEL_SANE_WORKER_LINGER_MS", fLinger.c_str(), 1);
    }
    fEnv.UseSaneTestBackend(kSaneTestPageConf);
    if (!fParams.SelectSourceByName(kSaneTestSource)) Fail("the test device is not listed");
    fParams.XResolution().SetCurrentValue(600);
    fParams.YResolution().SetCurrentValue(600);
    fParams.PixelType().SetCurrentValue(twain::TWPT_RGB);
    fParams.SetVisibleDialog(false);
  }
  ~Road() { fParams.FreeResources(); }

  // One acquisition into an empty image, which it leaves behind.
  const TKVBitmap& Acquire() {
    fBitmap.FreeImage();
    if (!KVTW_Acquire(&fBitmap, false, fParams, {}, &fIo, nullptr, &fParams.TwainShared, nullptr,
                      false, nullptr)) {
      Fail("the acquisition failed");
    }
    return fBitmap;
  }
  void FreeImage() { fBitmap.FreeImage(); }
  void UseMode(bool buffered, bool file) {
    fParams.SetBufferedTransfer(buffered);
    fParams.SetFileTransfer(file);
  }

  [[noreturn]] static void Fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::exit(1);
  }

 private:
  // Read before the test environment sets its own.
  const std::string fLinger = [] {
    const char* linger = std::getenv("KORVEL_SANE_WORKER_LINGER_MS");
    return std::string(linger == nullptr ? "" : linger);
  }();
  korvel::test::TwainTestEnvironment fEnv;
  TKVTwainParams fParams{nullptr};
  TKVBitmap fBitmap;
  TIOParams fIo;
};

// scanimage with the road's options; its environment points it at the same test.conf.
void RunScanimage() {
  std::vector<std::string> args{"scanimage"};
  args.insert(args.end(), kScanimagePage.begin(), kScanimagePage.end());
  args.insert(args.end(), {"--format=pnm", "-o", "/dev/null"});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int status = 0;
  if (posix_spawnp(&child, "scanimage", nullptr, nullptr, argv.data(), environ) != 0 ||
      waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Road::Fail("scanimage failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = RoundsFromArguments(argc, argv, 9);
  Road road;
  // The first round loads what later rounds find loaded; its image sizes the reference copy.
  const TKVBitmap& first = road.Acquire();
  const size_t imageBytes = size_t(first.RowLen()) * size_t(first.Height());
  std::printf("%d x %d colour, %s; %d rounds\n", first.Width(), first.Height(),
              Mebibytes(double(imageBytes)).c_str(), rounds);
  road.FreeImage();
  RunScanimage();

  double peakAboveImage = 0;
  {
    const PeakMemoryGrowth growth;
    road.Acquire();
    peakAboveImage = double(growth.Bytes()) - double(imageBytes);
    road.FreeImage();
  }

  // Each round scans both ways in turn, so the ratio of a round sees one machine load.
  const std::vector<uint8_t> image(imageBytes, 0x5A);
  std::vector<double> roadTimes, roadCpu, workerCpu, scanimageTimes, copyTimes, ratios, aboveCopy;
  for (int round = 0; round < rounds; ++round) {
    const Timing whole = TimingOf([&] {
      road.Acquire();
      road.FreeImage();
    });
    roadTimes.push_back(whole.wall);
    roadCpu.push_back(whole.cpu);
    workerCpu.push_back(whole.childrenCpu);
    scanimageTimes.push_back(SecondsOf(RunScanimage));
    copyTimes.push_back(ColdCopy(image.data(), image.size()).wall);
    ratios.push_back(scanimageTimes.back() / roadTimes.back());
    aboveCopy.push_back((roadTimes.back() - scanimageTimes.back()) / copyTimes.back());
  }
  std::printf(
      "road with its image released %s (CPU of the road's threads %s, of the worker processes "
      "it waited for %s), scanimage %s, a cold copy into freshly mapped memory %s; medians "
      "(least to greatest)\n",
      MillisecondsSpread(roadTimes).c_str(), MillisecondsSpread(roadCpu).c_str(),
      MillisecondsSpread(workerCpu).c_str(), MillisecondsSpread(scanimageTimes).c_str(),
      MillisecondsSpread(copyTimes).c_str());
  std::printf("throughput: %s of scanimage's, median of the rounds (goal >= 0.9)\n",
              RatioSpread(ratios).c_str());
  std::printf("the road's time above scanimage's: %s x the cold copy\n",
              RatioSpread(aboveCopy).c_str());
  std::printf("peak memory of this process, buffered: %.1f MiB above the image (goal <= 32)\n",
              peakAboveImage / kMiB);
  // The native and file modes, whose peaks the source's handling of the page sets.
  const struct {
    const char* name;
    bool file;
  } modes[] = {{"native", false}, {"file", true}};
  for (const auto& mode : modes) {
    road.UseMode(false, mode.file);
    road.FreeImage();
    const PeakMemoryGrowth growth;
    road.Acquire();
    const double peak = double(growth.Bytes());
    road.FreeImage();
    std::printf("peak memory of this process, %s: %s = %.2f x the image\n", mode.name,
                Mebibytes(peak).c_str(), peak / double(imageBytes));
  }
  return 0;
}
