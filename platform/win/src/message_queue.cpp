/*
 * Keeps one message queue for each thread that uses one and lets other threads post to it.
 * OwnQueue makes the queue and enters it in a shared map, where QueueOf finds it by thread id. A
 * post appends, raises the post count and wakes both waiters and the pump; Take searches from the
 * oldest message on. The map and each queue have separate mutexes.
 */
#include "message_queue.h"

#include <unordered_map>

#include "win/window.h"

namespace korvel::win {
namespace {

struct Queues {
  std::mutex mutex;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> byThread;
};

Queues& queues() {
  static Queues instance;
  return instance;
}

struct OwnQueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  DWORD thread = 0;

  // Drops the map entry and this thread's share; a poster still holding the queue keeps it alive
  // until done.
  ~OwnQueueHolder() {
    if (!queue) return;
    Queues& q = queues();
    std::lock_guard lock(q.mutex);
    q.byThread.erase(thread);
  }
};

thread_local OwnQueueHolder own;

}  // namespace

// A filter window of -1 passes only messages without a window, and null passes all. The range
// includes both ends, and 0 to 0 means no range.
bool MessageFilter::Matches(const MSG& msg) const {
  if (hwnd == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
    if (msg.hwnd != nullptr) return false;
  } else if (hwnd != nullptr && msg.hwnd != hwnd) {
    return false;
  }
  return (min == 0 && max == 0) || (msg.message >= min && msg.message <= max);
}

void ThreadQueue::Post(const MSG& msg) {
  std::lock_guard lock(mutex_);
  messages_.push_back(msg);
  WakeLocked();
}

void ThreadQueue::PostQuit(int exitCode) {
  std::lock_guard lock(mutex_);
  quit_ = true;
  quitCode_ = exitCode;
  WakeLocked();
}

// Call with mutex_ held. The pump's wake function therefore must not call back into this queue,
// which would deadlock.
void ThreadQueue::WakeLocked() {
  ++posts_;
  posted_.notify_all();
  // Under the lock, so that the pump's context is not removed meanwhile.
  if (pump_ && pump_->wake != nullptr) pump_->wake(pumpContext_);
}

std::optional<MSG> ThreadQueue::Take(const MessageFilter& filter, bool remove) {
  std::lock_guard lock(mutex_);
  for (auto it = messages_.begin(); it != messages_.end(); ++it) {
    if (!filter.Matches(*it)) continue;
    const MSG msg = *it;
    if (remove) messages_.erase(it);
    return msg;
  }
  // Reached when no queued message matches. The quit is a flag, so two PostQuit calls before it is
  // taken yield one WM_QUIT with the later code.
  if (!quit_) return std::nullopt;
  if (remove) quit_ = false;
  MSG msg{};
  msg.message = WM_QUIT;
  msg.wParam = static_cast<WPARAM>(quitCode_);
  return msg;
}

void ThreadQueue::WaitForPost(unsigned long long seen) {
  std::unique_lock lock(mutex_);
  posted_.wait(lock, [&] { return posts_ != seen; });
}

unsigned long long ThreadQueue::Posts() {
  std::lock_guard lock(mutex_);
  return posts_;
}

// A pending quit is not counted.
size_t ThreadQueue::Count() {
  std::lock_guard lock(mutex_);
  return messages_.size();
}

// The struct is copied, but the context must stay valid until it is replaced or removed here.
void ThreadQueue::SetPump(const KorvelMessagePump* pump, void* context) {
  std::lock_guard lock(mutex_);
  if (pump == nullptr) {
    pump_.reset();
    pumpContext_ = nullptr;
  } else {
    pump_ = *pump;
    pumpContext_ = context;
  }
}

std::optional<KorvelMessagePump> ThreadQueue::Pump(void** context) {
  std::lock_guard lock(mutex_);
  *context = pumpContext_;
  return pump_;
}

ThreadQueue& OwnQueue() {
  if (!own.queue) {
    own.queue = std::make_shared<ThreadQueue>();
    own.thread = GetCurrentThreadId();
    Queues& q = queues();
    std::lock_guard lock(q.mutex);
    q.byThread[own.thread] = own.queue;
  }
  return *own.queue;
}

std::shared_ptr<ThreadQueue> QueueOf(DWORD thread) {
  Queues& q = queues();
  std::lock_guard lock(q.mutex);
  auto it = q.byThread.find(thread);
  return it == q.byThread.end() ? nullptr : it->second;
}

}  // namespace korvel::win
