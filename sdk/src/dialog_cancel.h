// A cancel while a scan waits in the source's own dialog. The engine's loop
// hears nothing but a quit there, so a cancel from any thread posts one to
// the thread that waits; a quit still queued when the wait ends is taken
// back, so that no later loop of that thread ends by it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace korvel::sdk {

class DialogCancel {
 public:
  // From any thread; ends a wait under way at once.
  void Cancel();

  // The calling thread waits in the dialog for the scope's life; a cancel
  // that came before ends it at once.
  class Wait {
   public:
    Wait(DialogCancel& cancel, bool dialogShown, const std::atomic<bool>& cancelled);
    ~Wait();
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

   private:
    DialogCancel& fCancel;
  };

 private:
  void PostQuit();  // with fLock held

  std::mutex fLock;
  uint32_t fThread = 0;  // the waiting thread, 0 while none waits
  bool fPosted = false;
};

}  // namespace korvel::sdk
