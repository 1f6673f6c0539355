// SIGINT and SIGTERM to a program on the engine while its source writes the
// transfer file: the first ends the scan the engine's way once the source
// returns, a second ends the program at once; either way no transfer file is
// left in the temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "child_process.h"
#include "twain_test_environment.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

struct SignalCase {
  const char* name;
  std::vector<int> signals;
  // A program that ends its scan exits with 128 plus the signal; one ended
  // at once is ended by whichever of its signals was taken second.
  bool endsAtOnce;
};

// The transfer file once the source has written into it.
bool HoldsWrittenTransferFile(const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename().string().rfind("~kv", 0) == 0 && entry.file_size(error) > 0) {
      return true;
    }
  }
  return false;
}

bool IsEmpty(const fs::path& folder) {
  std::error_code error;
  return fs::is_empty(folder, error);
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& text) {
  size_t count = 0;
  for (const std::string& line : lines) count += line.find(text) != std::string::npos;
  return count;
}

size_t CountEndingWith(const std::vector<std::string>& lines, const std::string& end) {
  size_t count = 0;
  for (const std::string& line : lines) {
    count +=
        line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
  }
  return count;
}

class TransferSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TransferSignalTest, LeavesNoTransferFile) {
  const SignalCase& c = GetParam();
  TwainTestEnvironment env;
  const fs::path root = fs::path(env.WindowsDirectory()).parent_path();
  const fs::path temporary = root / "tmp";
  const fs::path hold = root / "go_on";
  fs::create_directories(temporary);
  std::ofstream(root / "script") << "width = 64\nlength = 32\nfile_hold = " << hold.string()
                                 << "\n";
  env.AddSourceLibrary(SCRIPTED_SOURCE);
  env.SetVariable("KORVEL_SCRIPTED_SOURCE", (root / "script").string());
  env.SetVariable("TMPDIR", temporary.string());

  ChildProcess program(
      SCAN_TO_FILE_PROGRAM, {},
      ChildOptions{{}, (root / "output").string(), (root / "errors").string(), {}, {}});
  bool written = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!written && std::chrono::steady_clock::now() < giveUp && !program.Ended()) {
    written = HoldsWrittenTransferFile(temporary);
    if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!written) {
    program.Signal(SIGKILL);
    FAIL() << "the source wrote no transfer file, " << Describe(program.Wait()) << ": "
           << ReadFile((root / "errors").string());
  }
  for (const int signal : c.signals) program.Signal(signal);
  // The source goes on only for a program that waits for it.
  if (!c.endsAtOnce) std::ofstream(hold).put('\n');
  const ChildExit exit = program.Wait();

  EXPECT_TRUE(IsEmpty(temporary)) << "transfer file left";
  if (c.endsAtOnce) {
    EXPECT_TRUE(exit.signalled && (exit.code == SIGINT || exit.code == SIGTERM)) << Describe(exit);
    return;
  }
  EXPECT_EQ(exit, (ChildExit{false, 128 + c.signals.front()}))
      << "not ended by the program itself: " << ReadFile((root / "errors").string());
  const std::vector<std::string> log = env.ManagerLogLines();
  EXPECT_GT(CountOf(log, "\" opened as "), 0u);
  EXPECT_EQ(CountEndingWith(log, " closed"), CountOf(log, "\" opened as "))
      << "the engine closed every source it opened";
  EXPECT_EQ(CountOf(log, "closed the manager"), CountOf(log, "opened the manager"));
}

INSTANTIATE_TEST_SUITE_P(Signals, TransferSignalTest,
                         ::testing::Values(SignalCase{"SigInt", {SIGINT}, false},
                                           SignalCase{"SigTerm", {SIGTERM}, false},
                                           SignalCase{
                                               "ASecondSignalEndsAtOnce", {SIGINT, SIGTERM}, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvel::test
