/*
 * Wraps the global memory functions in the signatures TW_ENTRYPOINT asks for and hands them out
 * together with DSM_Entry.
 */
#include "manager_entry_points.h"

#include "win/memory.h"

namespace korvel::dsm {

using namespace twain;

namespace {

// GHND blocks are movable and zeroed, so the handle must go through Lock to give a pointer.
TW_HANDLE Allocate(TW_UINT32 size) { return GlobalAlloc(GHND, size); }
void Free(TW_HANDLE handle) { GlobalFree(static_cast<HGLOBAL>(handle)); }
TW_MEMREF Lock(TW_HANDLE handle) { return GlobalLock(static_cast<HGLOBAL>(handle)); }
void Unlock(TW_HANDLE handle) { GlobalUnlock(static_cast<HGLOBAL>(handle)); }

}  // namespace

TW_ENTRYPOINT ManagerEntryPoints() {
  return TW_ENTRYPOINT{sizeof(TW_ENTRYPOINT), &DSM_Entry, &Allocate, &Free, &Lock, &Unlock};
}

}  // namespace korvel::dsm
