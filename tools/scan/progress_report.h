// The -p percentage of each page on standard error: rewritten in place on a
// terminal, a line for every tenth otherwise (a log stays readable).
#pragma once

#include <mutex>

#include "korvel/scan_job.h"

namespace korvel::scan {

class ProgressReport {
 public:
  ProgressReport();
  // Called on the scanning thread.
  void Show(const korvel::Progress& progress);

 private:
  std::mutex fLock;
  bool fTerminal;
  int fPage = 0;
  int fShown = -1;
};

}  // namespace korvel::scan
