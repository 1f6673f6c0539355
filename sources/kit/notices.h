// How a connection tells its application that an image is ready or that it
// wants to be closed (MSG_XFERREADY, MSG_CLOSEDSREQ, MSG_CLOSEDSOK). To a
// TWAIN 2 manager that gave entry points: DG_CONTROL/DAT_NULL through its
// DSM_Entry. Otherwise as a Windows source does: the source's registered
// message posted to the window given at enabling, with the connection's id
// in wParam and the TWAIN message in the low 16 bits of lParam; the
// enabling's number sits in the bits above, so a notice of an earlier
// enabling is told apart.
#pragma once

#include <cstdint>
#include <optional>

#include "sources/kit/entry_points.h"
#include "twain/protocol/twain_protocol.h"
#include "win/types.h"

namespace korvel::source {

class Notices {
 public:
  // `messageName` names the source's own registered window message.
  Notices(const char* messageName, const EntryPoints& entryPoints,
          const twain::TW_IDENTITY& application, const twain::TW_IDENTITY& source);

  // A new enabling, whose notices go to `window`.
  void Enable(HWND window);
  void Disable();
  void Send(uint16_t message);

  // The TWAIN message of the window message an event offers through
  // DAT_EVENT: MSG_NULL for a notice of an earlier enabling, nothing when it
  // is no notice of this connection.
  std::optional<uint16_t> Claim(const twain::TW_EVENT& event) const;

  // MSG_XFERREADY went through the manager and no request about the
  // transfer has come since; the first one takes the announcement.
  bool TakeAnnouncement();

 private:
  const UINT fMessageId;
  const EntryPoints& fEntryPoints;
  const twain::TW_IDENTITY fApplication;
  const twain::TW_IDENTITY fSource;
  const uint32_t fConnection;
  HWND fWindow = nullptr;
  uint32_t fSession = 0;
  bool fAnnounced = false;
};

}  // namespace korvel::source
