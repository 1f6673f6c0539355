// SIGINT and SIGTERM to a program on the engine while its source writes the
// transfer file: the first ends the scan the engine's way once the source
// returns, a second ends the program at once; either way no transfer file is
// left in the temporary folder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "twain_test_environment.h"

extern char** environ;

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

  pid_t program = 0;
  char* argv[] = {const_cast<char*>(SCAN_TO_FILE_PROGRAM), nullptr};
  ASSERT_EQ(posix_spawn(&program, SCAN_TO_FILE_PROGRAM, nullptr, nullptr, argv, environ), 0);
  int status = 0;
  bool written = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!written && std::chrono::steady_clock::now() < giveUp) {
    if (waitpid(program, &status, WNOHANG) == program) break;
    written = HoldsWrittenTransferFile(temporary);
    if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!written) {
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
    FAIL() << "the source wrote no transfer file, status " << status;
  }
  for (const int signal : c.signals) kill(program, signal);
  // The source goes on only for a program that waits for it.
  if (!c.endsAtOnce) std::ofstream(hold).put('\n');
  ASSERT_EQ(waitpid(program, &status, 0), program);

  EXPECT_TRUE(IsEmpty(temporary)) << "transfer file left";
  if (c.endsAtOnce) {
    EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM))
        << "status " << status;
    return;
  }
  EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal's default action";
  EXPECT_EQ(WEXITSTATUS(status), 128 + c.signals.front());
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
