// What the manager keeps for the notices of TWAIN 2 sources, per open
// connection (application and source): the application's callback, or the
// notice held until its next DAT_EVENT. Sources may call in from any thread,
// so the board has its own lock and is the only state such a call touches.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "reply.h"
#include "twain/protocol/twain2_protocol.h"
#include "win/types.h"

namespace korvel::dsm {

class NoticeBoard {
 public:
  // window: the one given at MSG_OPENDSM, which is woken for a held notice;
  // without one, the thread that opened the manager is.
  void Open(const twain::TW_IDENTITY& application, const twain::TW_IDENTITY& source, HWND window,
            DWORD thread);
  void Close(twain::TW_UINT32 application, twain::TW_UINT32 source);

  // DAT_CALLBACK or DAT_CALLBACK2 / MSG_REGISTER_CALLBACK for an open connection.
  void Register(twain::TW_UINT32 application, twain::TW_UINT32 source, twain::DSMENTRYPROC proc,
                uintptr_t refCon);

  // DG_CONTROL/DAT_NULL from a source (origin) to an application (destination).
  Reply Deliver(const twain::TW_IDENTITY& source, const twain::TW_IDENTITY& application,
                twain::TW_UINT16 message);

  // The held notice, taken off the board when the application offers the
  // wake-up message posted for it, so the notice keeps its place among the
  // application's messages as a posted notice of a source does.
  // `offered` is the window message (MSG) of the event.
  std::optional<twain::TW_UINT16> TakeHeld(twain::TW_UINT32 application, twain::TW_UINT32 source,
                                           const void* offered);
  // A notice of an enabling that is over is no news.
  void DropHeld(twain::TW_UINT32 application, twain::TW_UINT32 source);

  // The condition of the last DAT_NULL of a caller that is a source, for its
  // DAT_STATUS; nothing when the caller is no source that called.
  std::optional<twain::TW_UINT16> TakeCondition(twain::TW_UINT32 caller);

 private:
  struct Entry {
    twain::TW_IDENTITY application{};
    twain::TW_IDENTITY source{};
    HWND window = nullptr;
    DWORD thread = 0;
    twain::DSMENTRYPROC callback = nullptr;
    uintptr_t refCon = 0;
    std::optional<twain::TW_UINT16> held;
    LPARAM wakeUp = 0;  // the number of the last wake-up, which only the held notice answers
  };
  using Key = std::pair<twain::TW_UINT32, twain::TW_UINT32>;  // application, source

  Reply Refuse(twain::TW_UINT32 caller, twain::TW_UINT16 condition);

  std::mutex fMutex;
  std::map<Key, Entry> fEntries;
  std::map<twain::TW_UINT32, twain::TW_UINT16> fConditions;  // by calling source Id
};

}  // namespace korvel::dsm
