/*
 * Runs a benchmark program as a child process and reports its time, CPU use and peak memory,
 * together with those of processes it left behind. Run calls RunOnce up to three times; RunOnce
 * spawns the program under a Watchdog, waits for it, then clears up what it left through
 * WaitForLeftProcesses. Processes left behind become children of this one only after AdoptOrphans,
 * so that call belongs before the first Run. Errors other than a timeout end the whole benchmark
 * through Fail.
 */
#include "process_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "bench_support.h"

extern char** environ;

namespace korvel::bench {
namespace {

namespace fs = std::filesystem;

// What a process left beside it ends within this, else it is killed.
constexpr auto kLeftBound = std::chrono::seconds(10);

// Kills the child when it has not ended in time.
class Watchdog {
 public:
  explicit Watchdog(pid_t child)
      : fThread([this, child] {
          std::unique_lock lock(fMutex);
          // The wait ends early once fDone is set, and the condition also catches a child that
          // ended before this thread began to wait. A false result means the 30 seconds passed.
          if (!fEnded.wait_for(lock, kLongestRun, [this] { return fDone; })) kill(child, SIGKILL);
        }) {}
  ~Watchdog() {
    {
      // fDone changes under the mutex so that the thread cannot miss it between testing and
      // sleeping. The jthread then joins in its own destructor.
      std::lock_guard lock(fMutex);
      fDone = true;
    }
    fEnded.notify_one();
  }

 private:
  static constexpr std::chrono::seconds kLongestRun{30};
  std::mutex fMutex;
  std::condition_variable fEnded;
  bool fDone = false;
  // Being last also means it starts last, when the mutex and the flag it uses already exist.
  std::jthread fThread;  // last: ended before the rest
};

double CpuSeconds(const rusage& usage) {
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The children of this process (orphans it adopted), from every thread's list.
std::vector<pid_t> Children() {
  // The kernel lists children by the thread that owns them, so reading one thread's list would
  // miss others.
  std::vector<pid_t> children;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    pid_t pid = 0;
    while (list >> pid) children.push_back(pid);
  }
  return children;
}

// Waits for the processes the program left, adding up their CPU and taking
// their largest peak; kills those still there after the bound.
void WaitForLeftProcesses(Finished& finished) {
  const auto deadline = std::chrono::steady_clock::now() + kLeftBound;
  for (;;) {
    int status = 0;
    rusage usage{};
    // Takes whichever child has ended without blocking, so the deadline below can be tested; the
    // program itself was already reaped by RunOnce.
    const pid_t done = wait4(-1, &status, WNOHANG, &usage);
    if (done < 0) return;  // none left
    if (done > 0) {
      finished.leftCpuSeconds += CpuSeconds(usage);
      // ru_maxrss is in KiB on Linux. Peaks are compared, not added, since they need not fall at
      // the same moment.
      finished.leftPeakBytes = std::max(finished.leftPeakBytes, double(usage.ru_maxrss) * 1024.0);
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // The loop goes on after the kill, because the killed processes still have to be reaped
      // before wait4 reports that none are left.
      for (const pid_t child : Children()) kill(child, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs the program to its end; nothing when it did not end in time.
std::optional<Finished> RunOnce(const std::string& program,
                                const std::vector<std::string>& arguments, const fs::path& folder,
                                int acceptedStatus) {
  // Whatever the folder held is deleted, so it must be one meant for this run alone.
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  // The pointers lead into the strings of argv, which must not change from here until the spawn.
  // The closing null marks the end of the list.
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, (folder / "stdout.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (folder / "stderr.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Finished finished;
  pid_t child = 0;
  int status = 0;
  rusage usage{};
  finished.seconds = SecondsOf([&] {
    if (posix_spawnp(&child, program.c_str(), &actions, nullptr, pointers.data(), environ) != 0)
      Fail("cannot run " + program);
    const Watchdog watchdog(child);
    // Waiting for this child by number keeps its usage apart from that of the processes it left.
    if (wait4(child, &status, 0, &usage) != child) Fail("cannot wait for " + program);
  });
  posix_spawn_file_actions_destroy(&actions);
  // Comes before the status is judged, so a run that timed out leaves no process to disturb the
  // next attempt.
  WaitForLeftProcesses(finished);
  // A death by SIGKILL is taken as the watchdog's and gives Run another try; other signals count
  // as failures below.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return std::nullopt;
  // Zero is accepted besides acceptedStatus, for programs that signal a usable result with another
  // exit status.
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != acceptedStatus)) {
    Fail(program + " failed, see " + (folder / "stderr.txt").string());
  }
  finished.peakBytes = double(usage.ru_maxrss) * 1024.0;
  finished.cpuSeconds = CpuSeconds(usage);
  return finished;
}

}  // namespace

void AdoptOrphans() {
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) Fail("cannot adopt the programs' orphans");
}

Finished Run(const std::string& program, const std::vector<std::string>& arguments,
             const fs::path& folder, int acceptedStatus) {
  // Only a timeout leads to another attempt, and each one starts with an emptied folder, so the
  // output found afterwards is that of the last attempt.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (const std::optional<Finished> finished =
            RunOnce(program, arguments, folder, acceptedStatus)) {
      return *finished;
    }
    std::fprintf(stderr, "%s did not end in time; run again\n", program.c_str());
  }
  Fail(program + " did not end in time three times");
}

void Fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(1);
}

}  // namespace korvel::bench
