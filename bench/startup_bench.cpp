// Time from the start of the process to the main window shown. Each run
// starts this program again as a child that goes through the program's
// start-up sequence and reports the main window's first paint on a pipe.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/unit1.h"
#include "vcl/application.h"

extern char** environ;

namespace {

constexpr const char* kChildFlag = "--startup-child";
std::string gSelf;

// Writes one byte to the pipe at the first paint of the window, then closes it.
class FirstPaint : public QObject {
 public:
  FirstPaint(int fd, TForm& form) : fFd(fd), fForm(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !fReported) {
      fReported = true;
      const char shown = 1;
      if (write(fFd, &shown, 1) != 1) return false;
      QTimer::singleShot(0, fForm.Widget(), [this] { fForm.Close(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  int fFd;
  TForm& fForm;
  bool fReported = false;
};

// The program's start-up sequence.
int RunChild(int argc, char** argv, int fd) {
  TApplication application;
  application.Initialize(argc, argv);
  application.SetMainFormOnTaskBar(true);
  TForm1& form = application.CreateForm<TForm1>();
  FirstPaint watcher(fd, form);
  form.Widget()->installEventFilter(&watcher);
  application.Run();
  return 0;
}

// One start: spawn, wait for the byte, reap the child. Seconds, or -1.
double StartOnce() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string fd = std::to_string(fds[1]);
  char* args[] = {gSelf.data(), const_cast<char*>(kChildFlag), const_cast<char*>(fd.c_str()),
                  nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, gSelf.c_str(), nullptr, nullptr, args, environ);
  close(fds[1]);
  char shown = 0;
  const bool reported = spawned == 0 && read(fds[0], &shown, 1) == 1;
  const auto end = std::chrono::steady_clock::now();
  close(fds[0]);
  int status = 0;
  if (spawned == 0) waitpid(child, &status, 0);
  if (!reported || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(end - start).count();
}

void BM_StartToMainWindowShown(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = StartOnce();
    if (seconds < 0) {
      state.SkipWithError("the program did not show its main window");
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_StartToMainWindowShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) {
    // Without a display the window is shown on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int childArgc = 1;
    return RunChild(childArgc, argv, std::stoi(argv[2]));
  }
  gSelf = std::filesystem::read_symlink("/proc/self/exe").string();
  // The children remember the main window's place in a folder of their own,
  // not in the user's configuration.
  const QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
