// The entry point the manager calls. Exceptions a profile asks for pass
// through to the manager as they would from a faulting driver.
#include <type_traits>

#include "sources/kit/library.h"
#include "sources/virtual/driver.h"
#include "twain/protocol/device_listing.h"

// The library announces one source per device profile.
KORVEL_DECLARE_DEVICE_LISTING;

namespace {

korvel::source::Library& TheLibrary() {
  static vscan::Driver driver;
  static korvel::source::Library library(driver);
  return library;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) twain::TW_UINT16 DS_Entry(
    twain::TW_IDENTITY* pOrigin, twain::TW_UINT32 DG, twain::TW_UINT16 DAT, twain::TW_UINT16 MSG,
    void* pData) {
  return TheLibrary().Entry(pOrigin, DG, DAT, MSG, pData);
}

static_assert(std::is_same_v<decltype(&DS_Entry), twain::DSENTRYPROC>);
