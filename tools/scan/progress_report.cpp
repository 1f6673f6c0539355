/*
 * Prints a percentage only when the page or the step shown has changed, under a lock.
 */
#include "progress_report.h"

#include <unistd.h>

#include <cstdio>

namespace korvel::scan {

ProgressReport::ProgressReport() : fTerminal(isatty(STDERR_FILENO) == 1) {}

void ProgressReport::Show(const korvel::Progress& progress) {
  const std::lock_guard<std::mutex> hold(fLock);
  if (progress.Page != fPage) {
    fPage = progress.Page;
    // Differs from 0, so a new page's 0% is printed.
    fShown = -1;
  }
  // Off a terminal, integer division rounds down: 47 becomes 40, and 49 then prints nothing.
  const int step = fTerminal ? progress.Percent : progress.Percent / 10 * 10;
  if (step == fShown) return;
  fShown = step;
  if (fTerminal)
    std::fprintf(stderr, "\rPage %d: %3d%%%s", fPage, step, step == 100 ? "\n" : "");
  else
    std::fprintf(stderr, "Page %d: %d%%\n", fPage, step);
  std::fflush(stderr);
}

}  // namespace korvel::scan
