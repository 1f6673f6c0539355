/*
 * Runs the scan command and SANE's scanimage as child processes and compares the images they
 * produce. The fixture keeps working folders and captured output under fRoot, while fEnv supplies
 * the SANE configuration. StartScan and Finished are separate so that a test can act on the
 * running command in between; Scan joins them. ComparePnm then describes the first difference
 * between a reference image and the one received.
 */
#include "scan_command_fixture.h"

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "pnm_file.h"

namespace korvel::test {
namespace fs = std::filesystem;

namespace {

fs::path MakeRoot() {
  std::string pattern = (fs::temp_directory_path() / "korvel-scan-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  return pattern;
}

// Zeroes the bits after the last pixel of each row of both files.
void ClearRowPadding(PnmFile& a, PnmFile& b) {
  // P4 packs eight pixels into a byte, the leftmost in the highest bit: a row 10 pixels wide takes
  // 2 bytes.
  const size_t rowBytes = (static_cast<size_t>(a.width) + 7) / 8;
  // For width 10 the shift is 6, and the low byte of the result, 0xC0, keeps the last two pixels.
  // The width must not be a multiple of 8: the shift would be 8 and wipe a byte full of pixels.
  const auto keep = static_cast<char>(0xFF << (8 - a.width % 8));
  // Steps over the last byte of each row. Both files need equally many pixel bytes, as just the
  // size of `a` is checked.
  for (size_t end = rowBytes; end <= a.pixels.size(); end += rowBytes) {
    a.pixels[end - 1] &= keep;
    b.pixels[end - 1] &= keep;
  }
}

}  // namespace

ScanCommandTest::ScanCommandTest() : fRoot(MakeRoot()) {
  for (const fs::path& folder : {Work(), Reference(), Temporary()}) fs::create_directories(folder);
}

ScanCommandTest::~ScanCommandTest() {
  std::error_code ignored;
  fs::remove_all(fRoot, ignored);
}

void ScanCommandTest::UseSaneTestBackend(const std::map<std::string, std::string>& settings) {
  std::map<std::string, std::string> conf{
      {"number_of_devices", "2"}, {"test-picture", "\"Color pattern\""}, {"resolution", "50.0"}};
  // A test's setting replaces the default of the same name: {"resolution", "100"} gives the line
  // "resolution 100" and leaves the other two. Values are written as they are, so text that needs
  // quotes must bring them.
  for (const auto& [name, value] : settings) conf[name] = value;
  std::string text;
  for (const auto& [name, value] : conf) text += name + " " + value + "\n";
  fEnv.UseSaneTestBackend(text);
}

std::unique_ptr<ChildProcess> ScanCommandTest::StartScan(
    const std::vector<std::string>& arguments) {
  // It needs no display; the toolkit picks the platform of the one it gets.
  std::vector<std::string> unset{"QT_QPA_PLATFORM"};
  if (!fWithDisplay) unset.insert(unset.end(), {"DISPLAY", "WAYLAND_DISPLAY"});
  const char* installed = std::getenv("KORVEL_SCAN_UNDER_TEST");
  // An installed command finds the manager and the sources installed beside it.
  if (installed != nullptr) unset.push_back("KORVEL_WINDIR");
  // The output files have fixed names and are truncated at each start, so a second scan overwrites
  // what the first one wrote.
  return std::make_unique<ChildProcess>(installed != nullptr ? installed : KORVEL_SCAN_PROGRAM,
                                        arguments,
                                        ChildOptions{Work().string(),
                                                     (fRoot / "scan.out").string(),
                                                     (fRoot / "scan.err").string(),
                                                     {{"TMPDIR", Temporary().string()}},
                                                     unset});
}

Ran ScanCommandTest::Finished(ChildProcess& child, int seconds) {
  // The wait comes first, since the output is complete only after the child has ended.
  const ChildExit exit = child.Wait(seconds);
  return Ran{exit, ReadFile((fRoot / "scan.out").string()),
             ReadFile((fRoot / "scan.err").string())};
}

// Can also be read while the scan runs, and then gives what has been written so far.
std::string ScanCommandTest::ScanErrors() const { return ReadFile((fRoot / "scan.err").string()); }

Ran ScanCommandTest::Scan(const std::vector<std::string>& arguments) {
  // The temporary pointer lives until the full expression ends, so the child is not destroyed
  // before Finished returns.
  return Finished(*StartScan(arguments));
}

// libsane's test backend now and then leaves scanimage stuck in sane_exit,
// after its pages are written; such a run is killed and made again. Each run
// takes well under a second.
constexpr int kScanimageSeconds = 20;
constexpr int kScanimageRuns = 3;

// Wait reports a run it had to kill as exactly `stuck`, and only that leads to another run; other
// failures are returned at once. When all three runs time out, after about 60 seconds, the last
// one's SIGKILL is returned.
Ran ScanCommandTest::ScanImage(const std::vector<std::string>& arguments) {
  const ChildExit stuck{true, SIGKILL};
  ChildExit exit = stuck;
  for (int run = 0; run < kScanimageRuns && exit == stuck; ++run) {
    ChildProcess child(KORVEL_SCANIMAGE, arguments,
                       ChildOptions{Reference().string(),
                                    (fRoot / "scanimage.out").string(),
                                    (fRoot / "scanimage.err").string(),
                                    {},
                                    {}});
    exit = child.Wait(kScanimageSeconds);
  }
  return Ran{exit, ReadFile((fRoot / "scanimage.out").string()),
             ReadFile((fRoot / "scanimage.err").string())};
}

std::vector<std::string> ScanCommandTest::FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // The directory iterator gives no fixed order, so sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// Returns an empty string when the images match, otherwise a description of the first difference.
// Headers and sizes are compared first because the later steps walk both pixel strings over the
// same length.
std::string ComparePnm(const std::string& expected, const std::string& got) {
  std::optional<PnmFile> e = ReadPnm(expected);
  std::optional<PnmFile> g = ReadPnm(got);
  if (!e) return "the reference is no PNM (" + std::to_string(expected.size()) + " bytes)";
  if (!g) return "no PNM (" + std::to_string(got.size()) + " bytes): " + got.substr(0, 40);
  const auto header = [](const PnmFile& f) {
    return f.magic + " " + std::to_string(f.width) + " x " + std::to_string(f.height) + " max " +
           std::to_string(f.maxValue);
  };
  if (header(*e) != header(*g)) return "header: expected " + header(*e) + ", got " + header(*g);
  if (e->pixels.size() != g->pixels.size())
    return "pixel bytes: expected " + std::to_string(e->pixels.size()) + ", got " +
           std::to_string(g->pixels.size());
  // The padding bits of a P4 row carry no pixels, so two equal images may differ in them.
  if (e->magic == "P4" && e->width % 8 != 0) ClearRowPadding(*e, *g);
  const auto [first, ignored] =
      std::mismatch(e->pixels.begin(), e->pixels.end(), g->pixels.begin());
  // The offset counts from the first pixel byte, not from the start of the file. In a P6 image 10
  // pixels wide with one-byte samples, byte 65 is row 2, pixel 1, third sample, counting rows and
  // pixels from 0.
  if (first != e->pixels.end())
    return "first different byte at " + std::to_string(first - e->pixels.begin());
  return {};
}

}  // namespace korvel::test
