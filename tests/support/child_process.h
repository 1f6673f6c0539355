// A program run as a child process, as a shell would: its own working folder,
// standard input from /dev/null, standard output and error into files, the
// test's environment with some variables set on top.
#pragma once

#include <sys/types.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace korvel::test {

struct ChildOptions {
  std::string workingDirectory;
  std::string stdoutPath;
  std::string stderrPath;
  std::map<std::string, std::string> environment;  // set on top of the test's own
  std::vector<std::string> unset;                  // taken out of it
};

// How a child ended: its exit code, or the signal that ended it.
struct ChildExit {
  bool signalled = false;
  int code = 0;
  bool operator==(const ChildExit&) const = default;
};

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const ChildOptions& options);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running is killed and reaped.
  ~ChildProcess();

  void Signal(int signal);
  // True once it has ended (reaped then).
  bool Ended();
  // Waits at most `seconds`, then kills it; a killed child's exit says SIGKILL.
  ChildExit Wait(int seconds = 120);

 private:
  pid_t fPid = -1;
  bool fReaped = false;
  ChildExit fExit;
};

std::string ReadFile(const std::string& path);
std::string Describe(const ChildExit& exit);
// For test failures: "exit 2", "signal 9".
void PrintTo(const ChildExit& exit, std::ostream* out);

}  // namespace korvel::test
