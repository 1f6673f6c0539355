#include "twain/connection/notice_mailbox.h"

#include <map>
#include <mutex>
#include <utility>

#include "win/message.h"
#include "win/window.h"

namespace korvel::engine {
namespace {

struct TBox {
  HWND window = nullptr;
  DWORD thread = 0;
  uint32_t sourceId = 0;
  std::optional<uint16_t> held;
  LPARAM wakeUp = 0;
};

// The callback may come on a source's own thread.
struct TBoxes {
  std::mutex mutex;
  std::map<uint32_t, TBox> boxes;
  uint32_t lastKey = 0;
};

TBoxes& Boxes() {
  static TBoxes boxes;
  return boxes;
}

// Device events are refused: the engine has no use for them, and one must
// not take the place of a transfer notice not yet taken.
bool IsNotice(twain::TW_UINT16 message) {
  return message == twain::MSG_XFERREADY || message == twain::MSG_CLOSEDSREQ ||
         message == twain::MSG_CLOSEDSOK;
}

}  // namespace

// The box of one key, taken out of the table when the last record goes.
struct TNoticeMailbox::TRegistration {
  explicit TRegistration(uint32_t k) : key(k) {}
  ~TRegistration() {
    TBoxes& all = Boxes();
    std::lock_guard lock(all.mutex);
    all.boxes.erase(key);
  }
  TRegistration(const TRegistration&) = delete;
  TRegistration& operator=(const TRegistration&) = delete;
  const uint32_t key;
};

uint32_t TNoticeMailbox::Open(HWND window, uint32_t sourceId) {
  Close();
  TBoxes& all = Boxes();
  uint32_t key = 0;
  {
    std::lock_guard lock(all.mutex);
    // Never 0, so that a RefCon left empty names no box.
    do {
      ++all.lastKey;
    } while (all.lastKey == 0 || all.boxes.contains(all.lastKey));
    key = all.lastKey;
    all.boxes[key] = TBox{window, GetCurrentThreadId(), sourceId, std::nullopt, 0};
  }
  fRegistration = std::make_shared<TRegistration>(key);
  return key;
}

std::optional<uint16_t> TNoticeMailbox::Take(const tagMSG* msg) {
  if (!fRegistration || msg == nullptr || msg->message != WM_NULL) return std::nullopt;
  TBoxes& all = Boxes();
  std::lock_guard lock(all.mutex);
  auto it = all.boxes.find(fRegistration->key);
  if (it == all.boxes.end()) return std::nullopt;
  TBox& box = it->second;
  if (msg->wParam != box.sourceId || msg->lParam != box.wakeUp) return std::nullopt;
  return std::exchange(box.held, std::nullopt);
}

twain::TW_UINT16 TNoticeMailbox::Callback(twain::TW_IDENTITY* origin, twain::TW_IDENTITY*,
                                          twain::TW_UINT32 DG, twain::TW_UINT16 DAT,
                                          twain::TW_UINT16 message, twain::TW_MEMREF data) {
  if (DG != twain::DG_CONTROL || DAT != twain::DAT_NULL || !IsNotice(message)) {
    return twain::TWRC_FAILURE;
  }
  // The RefCon comes back as the data pointer.
  const auto key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
  HWND window = nullptr;
  DWORD thread = 0;
  uint32_t sourceId = 0;
  LPARAM wakeUp = 0;
  {
    TBoxes& all = Boxes();
    std::lock_guard lock(all.mutex);
    auto it = all.boxes.find(key);
    if (it == all.boxes.end()) return twain::TWRC_FAILURE;
    TBox& box = it->second;
    if (origin != nullptr && origin->Id != box.sourceId) return twain::TWRC_FAILURE;
    // A notice not yet taken is replaced, as the manager that holds them does.
    box.held = message;
    wakeUp = ++box.wakeUp;
    window = box.window;
    thread = box.thread;
    sourceId = box.sourceId;
  }
  const BOOL posted = window != nullptr ? PostMessageA(window, WM_NULL, sourceId, wakeUp)
                                        : PostThreadMessageA(thread, WM_NULL, sourceId, wakeUp);
  return posted ? twain::TWRC_SUCCESS : twain::TWRC_FAILURE;
}

}  // namespace korvel::engine
