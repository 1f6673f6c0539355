// The manager's single export.
#include <type_traits>

#include "manager.h"
#include "manager_entry_points.h"

extern "C" __attribute__((visibility("default"))) twain::TW_UINT16 DSM_Entry(
    twain::TW_IDENTITY* pOrigin, twain::TW_IDENTITY* pDest, twain::TW_UINT32 DG,
    twain::TW_UINT16 DAT, twain::TW_UINT16 MSG, void* pData) {
  return korvel::dsm::Manager::Instance().Entry(pOrigin, pDest, DG, DAT, MSG, pData);
}

// The export keeps the manager's entry type.
static_assert(std::is_same_v<decltype(&DSM_Entry), twain::DSMENTRYPROC>);
