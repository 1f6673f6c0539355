// The notices a TWAIN 2 manager hands to the engine's callback. Each is kept
// here and announced with WM_NULL to the engine's window, so that it comes
// through the engine's own message loop and its DAT_EVENT offer, as the
// notices of a manager that posts messages do.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "twain/protocol/twain_protocol.h"
#include "win/types.h"

struct tagMSG;

namespace korvel::engine {

// Copies of a record share its box; the box goes with the last of them.
class TNoticeMailbox {
 public:
  // Opens the box for the source; its notices wake `window`, or the calling
  // thread's queue when there is none. The result is the callback's RefCon.
  uint32_t Open(HWND window, uint32_t sourceId);
  void Close() { fRegistration.reset(); }
  // The notice that msg announces, taken out of the box.
  std::optional<uint16_t> Take(const tagMSG* msg);

  // The callback registered with the manager (a DSM_Entry-shaped function).
  static twain::TW_UINT16 Callback(twain::TW_IDENTITY* origin, twain::TW_IDENTITY* dest,
                                   twain::TW_UINT32 DG, twain::TW_UINT16 DAT,
                                   twain::TW_UINT16 message, twain::TW_MEMREF data);

 private:
  struct TRegistration;
  std::shared_ptr<TRegistration> fRegistration;
};

}  // namespace korvel::engine
