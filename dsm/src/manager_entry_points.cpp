#include "manager_entry_points.h"

#include "win/memory.h"

namespace korvel::dsm {

using namespace twain;

namespace {

// Fixed blocks: the handle is the block's address, so that a plain TWAIN
// application that reads a handle as its pointer reads the block.
TW_HANDLE Allocate(TW_UINT32 size) { return GlobalAlloc(GPTR, size); }
void Free(TW_HANDLE handle) { GlobalFree(static_cast<HGLOBAL>(handle)); }

// A handle the platform does not know comes from such an application's own
// allocator, and by the Linux convention it is the pointer.
TW_MEMREF Lock(TW_HANDLE handle) {
  if (handle == nullptr) return nullptr;
  SetLastError(ERROR_SUCCESS);
  if (GlobalSize(static_cast<HGLOBAL>(handle)) == 0 && GetLastError() == ERROR_INVALID_HANDLE) {
    return handle;
  }
  return GlobalLock(static_cast<HGLOBAL>(handle));
}

void Unlock(TW_HANDLE handle) { GlobalUnlock(static_cast<HGLOBAL>(handle)); }

}  // namespace

TW_ENTRYPOINT ManagerEntryPoints() {
  return TW_ENTRYPOINT{sizeof(TW_ENTRYPOINT), &DSM_Entry, &Allocate, &Free, &Lock, &Unlock};
}

}  // namespace korvel::dsm
