// The entry point the manager calls, and the mark by which our manager knows
// that this library lists several devices (DAT_IDENTITY/MSG_GETFIRST and
// MSG_GETNEXT) rather than being one source.
#include <type_traits>

#include "sources/sane/driver.h"
#include "twain/protocol/device_listing.h"

extern "C" __attribute__((visibility("default"))) twain::TW_UINT16 DS_Entry(
    twain::TW_IDENTITY* pOrigin, twain::TW_UINT32 DG, twain::TW_UINT16 DAT, twain::TW_UINT16 MSG,
    void* pData) {
  return ksane::Driver::Instance().Entry(pOrigin, DG, DAT, MSG, pData);
}

KORVEL_DECLARE_DEVICE_LISTING;

static_assert(std::is_same_v<decltype(&DS_Entry), twain::DSENTRYPROC>);
