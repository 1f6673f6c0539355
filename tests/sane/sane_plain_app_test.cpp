// Cancelled scans through a TWAIN application in plain C that links nothing
// of the project (plain_app/), so nothing of the program guards the SANE
// source: scans cancelled while the test backend's reader runs, in each
// mechanism and many in a row, never hang, and a whole scan still follows.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "sane_fixture.h"

extern char** environ;

namespace korvel::test {
namespace {

struct CancelCase {
  const char* mechanism;
  const char* scans;  // a hang struck about one in a thousand native and file scans
};

class SanePlainAppTest : public SaneSourceTest, public ::testing::WithParamInterface<CancelCase> {};

// The program's exit code, or -1 when it had to be killed after `bound`.
int RunProgram(std::vector<std::string> args, std::chrono::seconds bound) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -2;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_P(SanePlainAppTest, CancelledScansInARowNeverHang) {
  Configure({{"mode", "Color"}, {"resolution", "300.0"}});
  const int code =
      RunProgram({KORVEL_PLAIN_TWAIN_APP, fEnv.ManagerPath(), kFirstDevice, GetParam().mechanism,
                  GetParam().scans, fEnv.WindowsDirectory() + "/scan.bmp"},
                 std::chrono::seconds(120));
  EXPECT_EQ(code, 0) << ::testing::PrintToString(ManagerLog());
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, SanePlainAppTest,
                         ::testing::Values(CancelCase{"memory", "200"},
                                           CancelCase{"native", "1000"},
                                           CancelCase{"file", "1000"}),
                         [](const ::testing::TestParamInfo<CancelCase>& p) {
                           return std::string(p.param.mechanism);
                         });

}  // namespace
}  // namespace korvel::test
