// The entry point the manager calls.
#include <type_traits>

#include "sources/sane/driver.h"

extern "C" __attribute__((visibility("default"))) twain::TW_UINT16 DS_Entry(
    twain::TW_IDENTITY* pOrigin, twain::TW_UINT32 DG, twain::TW_UINT16 DAT, twain::TW_UINT16 MSG,
    void* pData) {
  return ksane::Driver::Instance().Entry(pOrigin, DG, DAT, MSG, pData);
}

static_assert(std::is_same_v<decltype(&DS_Entry), twain::DSENTRYPROC>);
