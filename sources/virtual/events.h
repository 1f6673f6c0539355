// The source's notifications as a Windows source sends them: a registered
// message posted to the window given at enabling, with the connection's id
// in wParam and the TWAIN message (MSG_XFERREADY, MSG_CLOSEDSREQ,
// MSG_CLOSEDSOK) in the low 16 bits of lParam; the enabling's number sits
// in the bits above, so a notice of an earlier enabling is told apart.
#pragma once

#include <cstdint>
#include <optional>

#include "win/message.h"

namespace vscan {

UINT NotifyMessageId();

struct Notice {
  uint16_t message;
  uint32_t session;
};

void PostNotice(HWND window, uint32_t connection, const Notice& notice);
// The notice a window message carries for this connection, if any.
std::optional<Notice> NoticeOf(const MSG& message, uint32_t connection);

}  // namespace vscan
