// The message queue of each thread, reachable from every thread by id.
#ifndef KORVEL_WIN_MESSAGE_QUEUE_H
#define KORVEL_WIN_MESSAGE_QUEUE_H

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "win/message.h"

namespace korvel::win {

struct MessageFilter {
  HWND hwnd;
  UINT min;
  UINT max;

  bool Matches(const MSG& msg) const;
};

class ThreadQueue {
 public:
  void Post(const MSG& msg);
  void PostQuit(int exitCode);
  // The first message that passes the filter; WM_QUIT comes after every
  // other message and passes any filter.
  std::optional<MSG> Take(const MessageFilter& filter, bool remove);
  // Waits until something is posted after `seen` (the post count).
  void WaitForPost(unsigned long long seen);
  unsigned long long Posts();
  size_t Count();
  void SetPump(const KorvelMessagePump* pump, void* context);
  std::optional<KorvelMessagePump> Pump(void** context);

 private:
  void WakeLocked();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<MSG> messages_;
  unsigned long long posts_ = 0;
  bool quit_ = false;
  int quitCode_ = 0;
  std::optional<KorvelMessagePump> pump_;
  void* pumpContext_ = nullptr;
};

// The queue of the calling thread, made on first use and dropped when the
// thread ends.
ThreadQueue& OwnQueue();
// The queue of another thread; null when that thread has none.
std::shared_ptr<ThreadQueue> QueueOf(DWORD thread);

}  // namespace korvel::win

#endif
