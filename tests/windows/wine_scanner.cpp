/*
 * Prepares the disk and the engine's global settings for the tests that scan through Wine. The
 * suite's setup checks that the source is installed, then writes the device profile and creates
 * the transfer folder; its teardown removes the last two. Around each test the engine's temporary
 * path and log file are pointed at known places, so Trace can read the log back and TearDown can
 * tell whether a transfer file was left.
 */
#include "wine_scanner.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "twain/connection/global_settings.h"
#include "twain/connection/trace_log.h"

namespace korvel::test {
namespace fs = std::filesystem;

fs::path WindowsFolder() {
  char folder[MAX_PATH + 1] = {};
  // On success the length excludes the terminating null; a buffer too small gives the size needed
  // instead, hence the test against MAX_PATH.
  const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no Windows directory");
  return fs::path(std::string(folder, length));
}

namespace {

fs::path ProfilePath() {
  return WindowsFolder() / "twain_64" / "korvel_virtual" / "wine_test.profile";
}

fs::path TracePath() { return fs::temp_directory_path() / "korvel-wine-trace.log"; }

}  // namespace

void WineScannerTest::SetUpTestSuite() {
  const fs::path source = WindowsFolder() / "twain_64" / "sane.ds";
  if (!fs::is_regular_file(source)) {
    throw std::runtime_error(source.string() + " is missing: run the tests through run-wine-tests");
  }
  fs::create_directories(ProfilePath().parent_path());
  std::ofstream(ProfilePath(), std::ios::binary | std::ios::trunc)
      << "product_name = " << kWineDevice << "\n"
      << "resolutions = 100, 300, 600\nresolution = 300\n";
  fs::create_directories(TransferFolder());
}

void WineScannerTest::TearDownTestSuite() {
  // With an error code the removals report failure instead of throwing, so a file already gone
  // doesn't fail the suite.
  std::error_code ignored;
  fs::remove(ProfilePath(), ignored);
  fs::remove_all(TransferFolder(), ignored);
}

fs::path WineScannerTest::TransferFolder() {
  return fs::temp_directory_path() / "korvel-wine-transfer";
}

std::string WineScannerTest::Trace() const {
  // Read afresh on each call; a log not yet written gives an empty string.
  std::ifstream in(TracePath(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WineScannerTest::SetUp() {
  KVGlobalSettings().SetTempPath(TransferFolder().string() + "\\");
  KVTW_SetLogFileName(TracePath().string());
}

void WineScannerTest::TearDown() {
  KVTW_SetLogFileName("");
  std::error_code ignored;
  fs::remove(TracePath(), ignored);
  // The trace file lies beside this folder, not in it, so it can't count as a leftover.
  EXPECT_TRUE(fs::is_empty(TransferFolder())) << "transfer file left";
}

}  // namespace korvel::test
