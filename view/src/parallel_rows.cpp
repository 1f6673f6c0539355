/*
 * Splits rows into nearly equal contiguous parts and runs them concurrently, the first on the
 * calling thread. Each part records its own exception, and the lowest part's is raised once all
 * have finished.
 */
#include "parallel_rows.h"

#include <QThread>
#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace kvview {

namespace {

// Enough to keep the memory busy; more threads only wait for it.
constexpr int kMaxThreads = 8;

int32_t PartCount(int32_t count, int32_t minRows) {
  // The cores this process may run on, not all the machine's.
  const int cores = std::clamp(QThread::idealThreadCount(), 1, kMaxThreads);
  // With minRows 64, 100 rows give one part and 200 give up to three.
  const int32_t byRows = count / std::max(minRows, 1);
  return std::clamp(byRows, 1, cores);
}

}  // namespace

void ForRowsInParallel(int32_t count, int32_t minRows,
                       const std::function<void(int32_t first, int32_t last)>& work) {
  if (count <= 0) return;
  const int32_t parts = PartCount(count, minRows);
  const auto boundary = [count, parts](int32_t part) {
    // Ten rows in three parts split at 0, 3, 6 and 10; the 64-bit product cannot overflow.
    return static_cast<int32_t>(int64_t{count} * part / parts);
  };
  std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
  const auto run = [&](int32_t part) {
    try {
      work(boundary(part), boundary(part + 1));
    } catch (...) {
      // An exception leaving a helper thread would terminate the process.
      failures[static_cast<size_t>(part)] = std::current_exception();
    }
  };
  {
    // Leaving this block joins the helpers, so failures is complete when read.
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<size_t>(parts - 1));
    for (int32_t part = 1; part < parts; ++part) helpers.emplace_back(run, part);
    run(0);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace kvview
