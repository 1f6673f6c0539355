#include "sources/kit/notices.h"

#include "win/message.h"
#include "win/window.h"

namespace korvel::source {

using namespace twain;

Notices::Notices(const char* messageName, const EntryPoints& entryPoints,
                 const TW_IDENTITY& application, const TW_IDENTITY& source)
    : fMessageId(RegisterWindowMessageA(messageName)),
      fEntryPoints(entryPoints),
      fApplication(application),
      fSource(source),
      fConnection(application.Id) {}

void Notices::Enable(HWND window) {
  fWindow = window;
  fAnnounced = false;
  ++fSession;
}

void Notices::Disable() {
  fAnnounced = false;
  ++fSession;
}

void Notices::Send(uint16_t message) {
  if (!fEntryPoints.Given()) {
    const auto lParam = static_cast<LPARAM>(static_cast<uint64_t>(fSession) << 16 | message);
    PostMessageA(fWindow, fMessageId, fConnection, lParam);
    return;
  }
  if (message == MSG_XFERREADY) fAnnounced = true;
  fEntryPoints.Notify(fSource, fApplication, message);
}

std::optional<uint16_t> Notices::Claim(const TW_EVENT& event) const {
  if (event.pEvent == nullptr) return std::nullopt;
  const MSG& message = *static_cast<const MSG*>(event.pEvent);
  if (message.message != fMessageId || message.wParam != fConnection) return std::nullopt;
  const auto bits = static_cast<uint64_t>(message.lParam);
  if (static_cast<uint32_t>(bits >> 16) != fSession) return MSG_NULL;
  return static_cast<uint16_t>(bits & 0xFFFF);
}

bool Notices::TakeAnnouncement() {
  const bool announced = fAnnounced;
  fAnnounced = false;
  return announced;
}

}  // namespace korvel::source
