/*
 * Posts WM_QUIT at most once per wait; fLock guards the thread id and the posted flag that Cancel
 * and Wait share.
 */
#include "dialog_cancel.h"

#include "win/message.h"
#include "win/window.h"

namespace korvel::sdk {

void DialogCancel::PostQuit() {
  if (fThread != 0 && !fPosted) fPosted = PostThreadMessageA(fThread, WM_QUIT, 0, 0) != 0;
}

void DialogCancel::Cancel() {
  const std::lock_guard<std::mutex> hold(fLock);
  PostQuit();
}

DialogCancel::Wait::Wait(DialogCancel& cancel, bool dialogShown, const std::atomic<bool>& cancelled)
    : fCancel(cancel) {
  if (!dialogShown) return;
  const std::lock_guard<std::mutex> hold(fCancel.fLock);
  fCancel.fThread = GetCurrentThreadId();
  // A cancel before fThread was set posted nothing, so the flag is checked here.
  if (cancelled) fCancel.PostQuit();
}

DialogCancel::Wait::~Wait() {
  const std::lock_guard<std::mutex> hold(fCancel.fLock);
  fCancel.fThread = 0;
  if (!fCancel.fPosted) return;
  fCancel.fPosted = false;
  MSG quit{};
  // With the lock held, no new quit can follow this one.
  PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

}  // namespace korvel::sdk
