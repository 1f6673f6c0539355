/*
 * Passes a source's notice on to its application in one of two ways. With a registered callback,
 * Deliver calls it at once; otherwise it holds the notice and posts a numbered WM_NULL, which the
 * application later offers through TakeHeld to collect it. Open must come before Register and
 * Deliver, since both look for the connection's entry. The mutex guards both maps, and calls out
 * to the application are made after it is released.
 */
#include "notice_board.h"

#include <string>

#include "dsm_log.h"
#include "win/message.h"
#include "win/window.h"

namespace korvel::dsm {

using namespace twain;

namespace {

bool IsNotice(TW_UINT16 message) {
  return message == MSG_XFERREADY || message == MSG_CLOSEDSREQ || message == MSG_CLOSEDSOK ||
         message == MSG_DEVICEEVENT;
}

}  // namespace

void NoticeBoard::Open(const TW_IDENTITY& application, const TW_IDENTITY& source, HWND window,
                       DWORD thread) {
  // Copies: the records are packed.
  const TW_UINT32 applicationId = application.Id;
  const TW_UINT32 sourceId = source.Id;
  const Key key{applicationId, sourceId};
  std::lock_guard lock(fMutex);
  Entry entry;
  entry.application = application;
  entry.source = source;
  entry.window = window;
  entry.thread = thread;
  // Replaces an entry under the same key whole, so no old callback or held notice carries over.
  fEntries.insert_or_assign(key, entry);
}

void NoticeBoard::Close(TW_UINT32 application, TW_UINT32 source) {
  std::lock_guard lock(fMutex);
  fEntries.erase(Key{application, source});
  fConditions.erase(source);
}

void NoticeBoard::Register(TW_UINT32 application, TW_UINT32 source, DSMENTRYPROC proc,
                           uintptr_t refCon) {
  std::lock_guard lock(fMutex);
  auto it = fEntries.find(Key{application, source});
  // A callback for a connection that is not on the board is dropped silently.
  if (it == fEntries.end()) return;
  it->second.callback = proc;
  it->second.refCon = refCon;
}

// The caller must already hold fMutex, as Deliver does; locking it again here would deadlock.
Reply NoticeBoard::Refuse(TW_UINT32 caller, TW_UINT16 condition) {
  fConditions[caller] = condition;
  return Failed(condition);
}

Reply NoticeBoard::Deliver(const TW_IDENTITY& source, const TW_IDENTITY& application,
                           TW_UINT16 message) {
  const TW_UINT32 sourceId = source.Id;
  const TW_UINT32 applicationId = application.Id;
  // Copied out under the lock, so the entry may be changed or erased while the callback runs.
  DSMENTRYPROC callback = nullptr;
  uintptr_t refCon = 0;
  TW_IDENTITY from{};
  TW_IDENTITY to{};
  HWND window = nullptr;
  DWORD thread = 0;
  LPARAM wakeUp = 0;
  {
    std::lock_guard lock(fMutex);
    if (!IsNotice(message)) return Refuse(sourceId, TWCC_BADPROTOCOL);
    auto it = fEntries.find(Key{applicationId, sourceId});
    if (it == fEntries.end()) return Refuse(sourceId, TWCC_BADDEST);
    // Success is stored as well, so the source's next DAT_STATUS is answered from here and not
    // from the manager's own conditions.
    fConditions[sourceId] = TWCC_SUCCESS;
    Entry& entry = it->second;
    if (entry.callback != nullptr) {
      callback = entry.callback;
      refCon = entry.refCon;
      from = entry.source;
      to = entry.application;
    } else {
      if (entry.held) {
        Log("notice " + std::to_string(message) + " of source " + std::to_string(sourceId) +
            " replaces " + std::to_string(*entry.held) + ", which was not fetched");
      }
      entry.held = message;
      // Each held notice gets a new number. If a second one arrives before the first is fetched,
      // the messages carry 1 and 2: offering 1 finds nothing, offering 2 yields the second notice.
      wakeUp = ++entry.wakeUp;
      window = entry.window;
      thread = entry.thread;
    }
  }
  // Outside the lock: the application may call the manager from its callback.
  if (callback != nullptr) {
    callback(&from, &to, DG_CONTROL, DAT_NULL, message, reinterpret_cast<void*>(refCon));
  } else if (window != nullptr) {
    PostMessageA(window, WM_NULL, sourceId, wakeUp);
  } else {
    // Without a window the message goes to the queue of the thread that opened the manager.
    PostThreadMessageA(thread, WM_NULL, sourceId, wakeUp);
  }
  return kSucceeded;
}

std::optional<TW_UINT16> NoticeBoard::TakeHeld(TW_UINT32 application, TW_UINT32 source,
                                               const void* message) {
  const auto* offered = static_cast<const MSG*>(message);
  if (offered == nullptr || offered->message != WM_NULL || offered->wParam != source) {
    return std::nullopt;
  }
  std::lock_guard lock(fMutex);
  auto it = fEntries.find(Key{application, source});
  if (it == fEntries.end() || offered->lParam != it->second.wakeUp) return std::nullopt;
  // Empties the slot, so offering the same message twice yields the notice once.
  return std::exchange(it->second.held, std::nullopt);
}

void NoticeBoard::DropHeld(TW_UINT32 application, TW_UINT32 source) {
  std::lock_guard lock(fMutex);
  auto it = fEntries.find(Key{application, source});
  // wakeUp keeps its number: a message already posted still matches but finds no notice, and the
  // next notice gets a higher one.
  if (it != fEntries.end()) it->second.held.reset();
}

std::optional<TW_UINT16> NoticeBoard::TakeCondition(TW_UINT32 caller) {
  std::lock_guard lock(fMutex);
  auto it = fConditions.find(caller);
  if (it == fConditions.end()) return std::nullopt;
  const TW_UINT16 condition = it->second;
  // Reported once; a further DAT_STATUS falls through to the manager's own condition.
  fConditions.erase(it);
  return condition;
}

}  // namespace korvel::dsm
