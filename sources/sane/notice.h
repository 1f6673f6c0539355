// How the source tells the application that an image is ready or that it
// wants to be closed: a registered message posted to the window given at
// enabling, the connection in wParam, the TWAIN message in the low 16 bits of
// lParam and the enabling's number above them, so a late notice of an
// earlier enabling is told apart.
#pragma once

#include <cstdint>
#include <optional>

#include "win/message.h"

namespace ksane {

struct Notice {
  uint16_t message;
  uint32_t session;
};

void PostNotice(HWND window, uint32_t connection, const Notice& notice);
// The notice a window message carries for this connection, if any.
std::optional<Notice> NoticeOf(const MSG& message, uint32_t connection);

}  // namespace ksane
