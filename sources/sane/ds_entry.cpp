// The entry point the manager calls, and the mark by which our manager knows
// that this library lists several devices (DAT_IDENTITY/MSG_GETFIRST and
// MSG_GETNEXT) rather than being one source.
#include <type_traits>

#include "sources/kit/library.h"
#include "sources/sane/driver.h"
#include "twain/protocol/device_listing.h"

namespace {

// Never destroyed: static destructors run while the loader holds its lock, and
// closing a device that is still open ends libsane, which unloads its backends
// and would wait on that lock for ever. The system takes the devices back at exit.
korvel::source::Library& TheLibrary() {
  static ksane::Driver* const driver = new ksane::Driver;
  static korvel::source::Library* const library = new korvel::source::Library(*driver);
  return *library;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) twain::TW_UINT16 DS_Entry(
    twain::TW_IDENTITY* pOrigin, twain::TW_UINT32 DG, twain::TW_UINT16 DAT, twain::TW_UINT16 MSG,
    void* pData) {
  return TheLibrary().Entry(pOrigin, DG, DAT, MSG, pData);
}

KORVEL_DECLARE_DEVICE_LISTING;

static_assert(std::is_same_v<decltype(&DS_Entry), twain::DSENTRYPROC>);
