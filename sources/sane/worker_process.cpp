/*
 * Runs the scanner driver in a child process and talks to it over a Unix socket, with a shared
 * memory mapping beside it. Start builds the socket pair, the buffer and the child, then Greeted
 * takes the hello before the object is handed out; InProcess joins the same path with a loop that
 * has no child. After that, Call sends one request and waits for its reply. A failure on the way
 * ends in Stop, which closes the socket, reaps the child and fills fStopped, the text that Running
 * tests. A stopped worker is not started again.
 */
#include "sources/sane/worker_process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "sources/sane/sane_log.h"

extern char** environ;

namespace korvel::saneworker {
namespace {

constexpr const char* kWorkerName = "korvel-sane-worker";
// Whole lines of any real device fit many times; the application holds no more.
constexpr size_t kBufferBytes = 8u << 20;
// Longer than the 5 s default of WorkerBound, because the hello carries sane_init's status and so
// comes only after that call has returned.
constexpr auto kHelloBound = std::chrono::seconds(30);

// The folder of this library: the worker is installed beside it.
std::string WorkerPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&WorkerPath), &info) == 0 || info.dli_fname == nullptr) {
    return kWorkerName;
  }
  std::string path = info.dli_fname;
  // The slash is kept: /usr/lib/sane/libx.so gives /usr/lib/sane/korvel-sane-worker.
  const size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kWorkerName;
}

// A descriptor above the ones the worker takes, closed on exec.
int Lifted(int fd) {
  // Start copies these onto descriptors 3 and 4 in the child. A source that was itself 3 or 4
  // could be overwritten by the first copy, or keep its close-on-exec flag when copied onto
  // itself; numbers from 10 up rule out both. The old descriptor is closed even when the copy
  // fails, and the caller then gets -1.
  const int lifted = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return lifted;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fFd(fd) {}
  ~Fd() {
    if (fFd >= 0) close(fFd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fFd; }
  int Release() { return std::exchange(fFd, -1); }

 private:
  int fFd;
};

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

namespace {

// A number of milliseconds from the environment, else `fallback`.
std::chrono::milliseconds Setting(const char* name, long least,
                                  std::chrono::milliseconds fallback) {
  const char* text = std::getenv(name);
  char* end = nullptr;
  // The whole text must be a number: "250" is taken, while "5s", an empty text or a value under
  // `least` gives the fallback. `end` stays null for an unset variable, so the null test has to
  // come first.
  const long value = text == nullptr ? -1 : std::strtol(text, &end, 10);
  return text != nullptr && end != text && *end == '\0' && value >= least
             ? std::chrono::milliseconds(value)
             : fallback;
}

}  // namespace

std::chrono::milliseconds WorkerBound() {
  return Setting("KORVEL_SANE_WORKER_BOUND_MS", 1, std::chrono::seconds(5));
}

std::chrono::milliseconds WorkerLinger() {
  return Setting("KORVEL_SANE_WORKER_LINGER_MS", 0, std::chrono::seconds(3));
}

std::unique_ptr<WorkerProcess> WorkerProcess::Start(std::string& error) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    error = SystemError("no socket for the scanner driver");
    return nullptr;
  }
  Fd ours(Lifted(pair[0]));
  Fd theirs(Lifted(pair[1]));
  Fd memory(Lifted(memfd_create("korvel-sane-rows", MFD_CLOEXEC)));
  // A new memfd has size 0, and touching a mapping past the end of its file raises SIGBUS, so it
  // is sized before it is mapped.
  if (ours.Get() < 0 || theirs.Get() < 0 || memory.Get() < 0 ||
      ftruncate(memory.Get(), kBufferBytes) != 0) {
    error = SystemError("no row buffer for the scanner driver");
    return nullptr;
  }
  // Read-only on this side. The mapping outlives `memory`, which closes its descriptor on return.
  void* buffer = mmap(nullptr, kBufferBytes, PROT_READ, MAP_SHARED, memory.Get(), 0);
  if (buffer == MAP_FAILED) {
    error = SystemError("no row buffer for the scanner driver");
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs.Get(), kSocketFd);
  posix_spawn_file_actions_adddup2(&actions, memory.Get(), kBufferFd);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Blocked and ignored signals survive exec, so the child would inherit what the application has
  // set. It starts with nothing blocked and these three at their default action.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const std::string path = WorkerPath();
  char* argv[] = {const_cast<char*>(kWorkerName), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number, hence strerror(spawned) and not errno. No WorkerProcess
  // owns the mapping yet, so it is unmapped by hand.
  if (spawned != 0) {
    munmap(buffer, kBufferBytes);
    error = "cannot start the scanner driver " + path + ": " + std::strerror(spawned);
    return nullptr;
  }
  return Greeted(
      std::unique_ptr<WorkerProcess>(new WorkerProcess(pid, ours.Release(), buffer, kBufferBytes)),
      error);
}

std::unique_ptr<WorkerProcess> WorkerProcess::InProcess(int socket, const uint8_t* buffer,
                                                        size_t bytes, std::string& error) {
  // Pid 0 keeps Stop, Reap and the destructor from killing, waiting or unmapping; the buffer stays
  // the caller's.
  return Greeted(std::unique_ptr<WorkerProcess>(
                     new WorkerProcess(0, socket, const_cast<uint8_t*>(buffer), bytes)),
                 error);
}

std::unique_ptr<WorkerProcess> WorkerProcess::Greeted(std::unique_ptr<WorkerProcess> worker,
                                                      std::string& error) {
  Message hello;
  const Received got = Receive(worker->fSocket, hello, kHelloBound);
  FieldReader fields(std::move(hello.payload));
  const bool greeted = got == Received::message && hello.op == Op::hello &&
                       fields.U32() == kHelloMagic && fields.U32() == kProtocolVersion;
  // The third field, in position only once both checks above have read theirs. After a mismatch
  // the value means nothing, but the worker is then dropped. A payload too short gives 0 here and
  // is caught by Good().
  worker->fInitStatus = fields.I32();
  if (!greeted || !fields.Good()) {
    worker->Stop(got == Received::late ? "it did not start" : "it speaks another protocol");
    error = worker->Stopped();
    return nullptr;
  }
  return worker;
}

WorkerProcess::WorkerProcess(pid_t pid, int socket, void* buffer, size_t bytes)
    : fPid(pid), fSocket(socket), fBuffer(buffer), fBufferBytes(bytes) {}

WorkerProcess::~WorkerProcess() {
  // An orderly end can take two bounds, one for the reply to exit and one in Reap for the process
  // to go: 10 s by default. Call may already have stopped the worker, so Running is asked again.
  if (Running()) {
    Call(Op::exit, Fields{}, WorkerBound());
    if (Running()) Stop("");
  }
  if (fPid > 0) munmap(fBuffer, fBufferBytes);
}

std::optional<FieldReader> WorkerProcess::Call(Op op, const Fields& request,
                                               std::optional<std::chrono::milliseconds> bound,
                                               const std::function<void()>& meanwhile) {
  if (!Running()) return std::nullopt;
  if (!Send(fSocket, op, request)) {
    Stop("");
    return std::nullopt;
  }
  Message reply;
  const Received got = Receive(fSocket, reply, bound, meanwhile);
  if (got == Received::late) {
    // `late` comes only from a wait with a bound, so `bound` is set here. The worker cannot be
    // kept: its late reply would be taken for the answer to the next request.
    Stop("it did not answer within " + std::to_string(bound->count()) + " ms and was ended");
    return std::nullopt;
  }
  // Replies carry no request number, only the operation, so a wrong one means the two sides are
  // out of step.
  if (got == Received::closed || reply.op != op) {
    Stop("");
    return std::nullopt;
  }
  return FieldReader(std::move(reply.payload));
}

// Killed when it overran; else its own end is waited for a moment, then it is killed.
void WorkerProcess::Stop(const std::string& why) {
  close(fSocket);
  fSocket = -1;
  if (!why.empty() && fPid > 0) kill(fPid, SIGKILL);
  // Reaped after a kill as well, so no zombie stays behind in the application.
  const std::string ending = Reap();
  fStopped = "The scanner driver stopped: " + (why.empty() ? ending : why);
  // Compares with the exact text Reap returns for exit code 0, so the two must change together.
  if (!why.empty() || ending != "it exited normally") ksane::Log(fStopped);
}

std::string WorkerProcess::Reap() {
  if (fPid <= 0) return "it exited normally";
  const auto deadline = std::chrono::steady_clock::now() + WorkerBound();
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(fPid, &status, WNOHANG);
    if (done == fPid) break;
    // waitpid fails when the child was reaped elsewhere or the process ignores SIGCHLD; the exit
    // status is lost then.
    if (done < 0) return "it ended";
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(fPid, SIGKILL);
      waitpid(fPid, &status, 0);
      return "it did not end and was killed";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = strsignal(signal);
    return "killed by signal " + std::to_string(signal) +
           (name ? std::string(" (") + name + ")" : "");
  }
  const int code = WEXITSTATUS(status);
  return code == 0 ? "it exited normally" : "exit code " + std::to_string(code);
}

}  // namespace korvel::saneworker
