// The entry point the manager calls. Exceptions a profile asks for pass
// through to the manager as they would from a faulting driver.
#include <type_traits>

#include "sources/virtual/driver.h"

extern "C" __attribute__((visibility("default"))) twain::TW_UINT16 DS_Entry(
    twain::TW_IDENTITY* pOrigin, twain::TW_UINT32 DG, twain::TW_UINT16 DAT, twain::TW_UINT16 MSG,
    void* pData) {
  return vscan::Driver::Instance().Entry(pOrigin, DG, DAT, MSG, pData);
}

static_assert(std::is_same_v<decltype(&DS_Entry), twain::DSENTRYPROC>);
