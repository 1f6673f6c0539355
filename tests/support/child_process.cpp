/*
 * Starts a program with posix_spawn and follows it until it is reaped. The constructor builds the
 * argument and environment arrays, redirects the three standard streams and resets signal handling
 * before the spawn. Ended polls without blocking, Wait repeats that poll up to a deadline, and
 * both leave the result in fExit and set fReaped. Once fReaped is set, fPid is neither signalled
 * nor waited on, since the system may give that number to another process.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace korvel::test {
namespace {

// The test's own variables without the overridden and unset names, then the overrides. Dropping
// the old entry first avoids two entries for one name: with LC_ALL=de_DE inherited and LC_ALL set
// to C, just LC_ALL=C remains. A name both unset and overridden ends up set.
std::vector<std::string> Environment(const ChildOptions& options) {
  const auto& overrides = options.environment;
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('='));
    if (!overrides.contains(name) &&
        std::find(options.unset.begin(), options.unset.end(), name) == options.unset.end())
      entries.push_back(text);
  }
  for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers lead into the strings of `texts`, so that vector must stay alive and unchanged
// until the spawn. The closing null ends the array for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&fActions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&fActions); }
  posix_spawn_file_actions_t* get() { return &fActions; }

 private:
  posix_spawn_file_actions_t fActions;
};

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const ChildOptions& options) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = Environment(options);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envpPointers = Pointers(envp);
  FileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), 1, options.stdoutPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(actions.get(), 2, options.stderrPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added, so relative output paths are opened from the
  // test's own folder, before the child changes to its working one.
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(actions.get(), options.workingDirectory.c_str());
  // The test runner may ignore SIGINT; the child gets the default actions back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Blocked signals stay blocked across exec, so the child is given an empty mask.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Without these flags posix_spawn ignores both signal sets.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int error = posix_spawn(&fPid, program.c_str(), actions.get(), &attributes,
                                argvPointers.data(), envpPointers.data());
  posix_spawnattr_destroy(&attributes);
  if (error != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
}

ChildProcess::~ChildProcess() {
  if (!fReaped) {
    kill(fPid, SIGKILL);
    int status = 0;
    waitpid(fPid, &status, 0);
  }
}

void ChildProcess::Signal(int signal) {
  if (!fReaped) kill(fPid, signal);
}

bool ChildProcess::Ended() {
  if (fReaped) return true;
  int status = 0;
  // Zero means the child still runs; an error from waitpid also counts as not ended.
  if (waitpid(fPid, &status, WNOHANG) != fPid) return false;
  fReaped = true;
  fExit = WIFSIGNALED(status) ? ChildExit{true, WTERMSIG(status)}
                              : ChildExit{false, WEXITSTATUS(status)};
  return true;
}

ChildExit ChildProcess::Wait(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!Ended()) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(fPid, SIGKILL);
      int status = 0;
      waitpid(fPid, &status, 0);
      fReaped = true;
      // Recorded whatever status was collected, so a caller can tell a timeout by comparing with
      // {true, SIGKILL}.
      fExit = ChildExit{true, SIGKILL};
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return fExit;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Describe(const ChildExit& exit) {
  return exit.signalled ? "signal " + std::to_string(exit.code)
                        : "exit " + std::to_string(exit.code);
}

void PrintTo(const ChildExit& exit, std::ostream* out) { *out << Describe(exit); }

}  // namespace korvel::test
