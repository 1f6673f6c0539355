#include "acquire/io_thread.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "acquire/korvel_io.h"
#include "twain/parameters/twain_params.h"

namespace {

void RunAcquire(TKorvelIO& owner, bool bResetParams) {
  try {
    owner.Acquire(bResetParams);
  } catch (...) {
    owner.SetAborting(true);
  }
  // The manager library and the proxy window belong to this thread; a window
  // can only be destroyed by the thread that made it, and the source's
  // messages would go to this thread's queue after it has ended.
  owner.TwainParams().FreeResources();
}

}  // namespace

void TKVIOThread::CreateAcquire(TKorvelIO& owner, bool bResetParams) {
  // The proxy window kept from this thread's operations would route the
  // source's messages to this thread's queue; the worker makes its own.
  owner.TwainParams().FreeResources();
  // Registered under the lock before the thread can look itself up.
  std::lock_guard lock(owner.fAsyncThreadsCS);
  std::thread worker([&owner, bResetParams] {
    RunAcquire(owner, bResetParams);
    std::lock_guard done(owner.fAsyncThreadsCS);
    auto& threads = owner.fAsyncThreads;
    threads.erase(std::find(threads.begin(), threads.end(), std::this_thread::get_id()));
    if (threads.empty()) owner.fAsyncThreadsFinishEvent.notify_all();
  });
  owner.fAsyncThreads.push_back(worker.get_id());
  worker.detach();
}
