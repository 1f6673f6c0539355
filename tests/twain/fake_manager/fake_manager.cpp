// A stand-in TWAIN_32.DLL for the faults the real manager never shows: it
// refuses to open, throws from a request, or answers source requests with a
// chosen code. It keeps what it saw for the test to read back.
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "twain/protocol/twain_protocol.h"
#include "win/fpu.h"
#include "win/memory.h"
#include "win/window.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

twain::TW_IDENTITY gLastOrigin{};
unsigned int gLastMask = 0;
unsigned gCalls = 0;

// KORVEL_FAKE_DSM: "refuse-open", "throw", "reply=<code>" for requests to a
// source, "custom=<block size>,<stated length>" or "custom-foreign" for the
// source's settings; anything else opens and answers success.
std::string Mode() {
  const char* mode = std::getenv("KORVEL_FAKE_DSM");
  return mode == nullptr ? std::string() : std::string(mode);
}

}  // namespace

FAKE_EXPORT twain::TW_UINT16 DSM_Entry(twain::TW_IDENTITY* pOrigin, twain::TW_IDENTITY* pDest,
                                       twain::TW_UINT32 DG, twain::TW_UINT16 DAT,
                                       twain::TW_UINT16 MSG, void* pData) {
  ++gCalls;
  gLastMask = _controlfp(0, 0) & _MCW_EM;
  if (pOrigin != nullptr) std::memcpy(&gLastOrigin, pOrigin, sizeof gLastOrigin);
  const std::string mode = Mode();
  if (mode == "throw") throw std::runtime_error("fake manager fault");
  if (DG == twain::DG_CONTROL && DAT == twain::DAT_PARENT && MSG == twain::MSG_OPENDSM &&
      mode == "refuse-open") {
    // Takes the activation away, as a failing manager's own window would.
    SetActiveWindow(*static_cast<HWND*>(pData));
    return twain::TWRC_FAILURE;
  }
  if (DAT == twain::DAT_CUSTOMDSDATA && MSG == twain::MSG_GET) {
    auto* custom = static_cast<twain::TW_CUSTOMDSDATA*>(pData);
    if (mode == "custom-foreign") {
      static char foreign[64];
      custom->hData = foreign;
      custom->InfoLength = sizeof foreign;
    } else if (mode.rfind("custom=", 0) == 0) {
      const size_t size = std::strtoul(mode.c_str() + 7, nullptr, 10);
      HGLOBAL block = GlobalAlloc(GHND, size);
      std::memset(GlobalLock(block), 'c', size);
      GlobalUnlock(block);
      custom->hData = block;
      custom->InfoLength = static_cast<twain::TW_UINT32>(
          std::strtoul(mode.c_str() + mode.find(',') + 1, nullptr, 10));
    }
    return twain::TWRC_SUCCESS;
  }
  if (pDest != nullptr && mode.rfind("reply=", 0) == 0) {
    return static_cast<twain::TW_UINT16>(std::atoi(mode.c_str() + 6));
  }
  return twain::TWRC_SUCCESS;
}

FAKE_EXPORT const twain::TW_IDENTITY* FakeManagerLastOrigin() { return &gLastOrigin; }
FAKE_EXPORT unsigned int FakeManagerLastMask() { return gLastMask; }
FAKE_EXPORT unsigned FakeManagerCalls() { return gCalls; }
