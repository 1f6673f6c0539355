// A large store whose pages a helper thread takes ahead of its writer: a
// thread confined to one core starts no such helper, and a shrink stops the
// helper before the block changes, so the pages of the part kept are not all
// taken afterwards by a thread nobody waits for.
#include "image/pixel_store.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The share of the whole pages of bytes..bytes + size the system holds.
double ResidentShare(const uint8_t* bytes, size_t size) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(bytes) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + size) / page * page;
  std::vector<unsigned char> pages((end - begin) / page);
  if (pages.empty() || mincore(reinterpret_cast<void*>(begin), end - begin, pages.data()) != 0) {
    return -1;
  }
  const auto held =
      std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; });
  return static_cast<double>(held) / static_cast<double>(pages.size());
}

// Whether the store's pages are all held within the time.
bool HeldWithin(const TPixelStore& store, std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (ResidentShare(store.data(), store.size()) < 0.9) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

constexpr size_t kSize = size_t{256} << 20;

// Confines the calling thread to the core it runs on, for its lifetime.
class OneCore {
 public:
  OneCore() {
    sched_getaffinity(0, sizeof fBefore, &fBefore);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneCore() { sched_setaffinity(0, sizeof fBefore, &fBefore); }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  cpu_set_t fBefore{};
};

bool TakesPagesAhead() {
  TPixelStore probe(kSize);
  probe.CommitAhead();
  return HeldWithin(probe, 10s);
}

TEST(PixelStore, OneCoreTakesNoPagesAhead) {
  if (!TakesPagesAhead()) GTEST_SKIP() << "this system takes no pages ahead";
  const OneCore pinned;
  TPixelStore store(kSize);
  store.CommitAhead();
  EXPECT_FALSE(store.CommittingAhead());
  std::this_thread::sleep_for(300ms);
  EXPECT_LT(ResidentShare(store.data(), store.size()), 0.1);
}

TEST(PixelStore, ShrinkStopsTakingPagesAheadBeforeTheBlockChanges) {
  if (!TakesPagesAhead()) GTEST_SKIP() << "this system takes no pages ahead";
  TPixelStore store(kSize);
  const uint8_t* before = store.data();
  store.CommitAhead();
  store.Shrink(kSize / 2);
  // A block copied elsewhere is held whole by the copy: nothing to tell then.
  if (store.data() != before) GTEST_SKIP() << "the block moved when it shrank";
  EXPECT_FALSE(HeldWithin(store, 500ms)) << "pages were still taken after the shrink";
}

}  // namespace
