// The message functions of the calling thread's queue.
#include "win/message.h"

#include <chrono>
#include <thread>

#include "message_queue.h"
#include "win/tick.h"
#include "window_registry.h"

namespace {

using korvel::win::MessageFilter;
using korvel::win::OwnQueue;
using korvel::win::ThreadQueue;

// Null and -1 are filter values rather than windows, so they are not looked up.
bool validFilterWindow(HWND hwnd) {
  if (hwnd == nullptr || hwnd == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return true;
  return korvel::win::WindowOrError(hwnd).has_value();
}

// The shared pointer keeps the queue alive through the post even if its thread ends meanwhile.
BOOL postTo(DWORD thread, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::shared_ptr<ThreadQueue> queue = korvel::win::QueueOf(thread);
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  MSG msg{};
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = GetTickCount();
  queue->Post(msg);
  return TRUE;
}

}  // namespace

// Three results: -1 for an error, FALSE for WM_QUIT, TRUE for any other message. A loop that tests
// only for non-zero would take an error for a message.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  ThreadQueue& queue = OwnQueue();
  const MessageFilter filter{hwnd, filterMin, filterMax};
  for (;;) {
    // Checked again in each round, because the window may be destroyed while this thread waits.
    if (!validFilterWindow(hwnd)) return -1;
    // Read before the queue is searched. A message posted between the search and the wait changes
    // the count, so WaitForPost returns at once; read after the search, that post could be slept
    // through.
    const unsigned long long seen = queue.Posts();
    if (const std::optional<MSG> next = queue.Take(filter, true)) {
      *msg = *next;
      return next->message == WM_QUIT ? FALSE : TRUE;
    }
    void* context = nullptr;
    const std::optional<KorvelMessagePump> pump = queue.Pump(&context);
    if (pump && pump->pump != nullptr) {
      // The pump takes the place of the wait; whatever it did, the queue is searched again
      // afterwards.
      pump->pump(context, TRUE);
    } else {
      queue.WaitForPost(seen);
    }
  }
}

// Neither waits nor runs the pump. Without PM_REMOVE the message stays, and the next call can
// return it again.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::optional<MSG> next =
      OwnQueue().Take(MessageFilter{hwnd, filterMin, filterMax}, (remove & PM_REMOVE) != 0);
  if (!next) return FALSE;
  *msg = *next;
  return TRUE;
}

// No keyboard layout here: characters come from the toolkit itself.
BOOL TranslateMessage(const MSG* /*msg*/) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  // A window destroyed since the message was posted gets nothing.
  const std::optional<korvel::win::WindowRecord> record = korvel::win::LookUpWindow(msg->hwnd);
  if (!record || record->proc == nullptr) return 0;
  return record->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == nullptr) {
    // Makes this thread's queue if it has none yet; otherwise postTo would not find it and the
    // thread's first post to itself would fail.
    OwnQueue();
    return postTo(GetCurrentThreadId(), nullptr, msg, wParam, lParam);
  }
  const std::optional<korvel::win::WindowRecord> record = korvel::win::WindowOrError(hwnd);
  if (!record) return FALSE;
  return postTo(record->thread, hwnd, msg, wParam, lParam);
}

// Fails until the target thread has used its own queue once, as only that creates it.
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  return postTo(threadId, nullptr, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) { OwnQueue().PostQuit(exitCode); }

// Blocks the thread outright: neither messages nor the pump are served meanwhile.
void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void KorvelSetMessagePump(const KorvelMessagePump* pump, void* context) {
  OwnQueue().SetPump(pump, context);
}

void KorvelProcessPendingMessages(void) {
  ThreadQueue& queue = OwnQueue();
  void* context = nullptr;
  const std::optional<KorvelMessagePump> pump = queue.Pump(&context);
  if (pump && pump->pump != nullptr) pump->pump(context, FALSE);
  // Only what is queued now: handlers that post again wait for the next
  // round. A quit stays queued for the caller's loop.
  const MessageFilter any{nullptr, 0, 0};
  // The count is taken once: with 3 messages queued, at most 3 are dispatched. A handler may take
  // messages itself, so the queue can run out earlier.
  for (size_t left = queue.Count(); left > 0; --left) {
    const std::optional<MSG> peeked = queue.Take(any, false);
    if (!peeked || peeked->message == WM_QUIT) break;
    // Gets the message just peeked: nothing is dispatched in between, and posts from other threads
    // go to the back.
    const std::optional<MSG> msg = queue.Take(any, true);
    TranslateMessage(&*msg);
    DispatchMessageA(&*msg);
  }
}
