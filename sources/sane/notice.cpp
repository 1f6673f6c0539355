/*
 * Packs a notice into a posted window message and unpacks it again. Both sides share one
 * registered message number, and the bit layout of lParam must stay the same in both.
 */
#include "sources/sane/notice.h"

#include "win/window.h"

namespace ksane {
namespace {

UINT NoticeMessage() {
  static const UINT id = RegisterWindowMessageA("KorvelSaneSource");
  return id;
}

}  // namespace

void PostNotice(HWND window, uint32_t connection, const Notice& notice) {
  // Session 3 with message 0x0101 travels as 0x30101.
  const auto lParam =
      static_cast<LPARAM>(static_cast<uint64_t>(notice.session) << 16 | notice.message);
  PostMessageA(window, NoticeMessage(), connection, lParam);
}

std::optional<Notice> NoticeOf(const MSG& message, uint32_t connection) {
  if (message.message != NoticeMessage() || message.wParam != connection) return std::nullopt;
  const auto bits = static_cast<uint64_t>(message.lParam);
  return Notice{static_cast<uint16_t>(bits & 0xFFFF), static_cast<uint32_t>(bits >> 16)};
}

}  // namespace ksane
