// The TWAIN 2 additions: entry points, callbacks, the flags that announce a
// TWAIN 2 party and UTF-8 status texts. Shared by the manager and the sources.
#pragma once

#include <cstddef>

#include "twain/protocol/twain_protocol.h"

namespace twain {

inline constexpr TW_UINT32 DF_DSM2 = 0x10000000;
inline constexpr TW_UINT32 DF_APP2 = 0x20000000;
inline constexpr TW_UINT32 DF_DS2 = 0x40000000;

inline constexpr TW_UINT16 DAT_CALLBACK = 0x0010;
inline constexpr TW_UINT16 DAT_STATUSUTF8 = 0x0011;
inline constexpr TW_UINT16 DAT_CALLBACK2 = 0x0012;
inline constexpr TW_UINT16 DAT_ENTRYPOINT = 0x0403;
inline constexpr TW_UINT16 MSG_REGISTER_CALLBACK = 0x0902;

using DSM_MEMALLOCATE = TW_HANDLE (*)(TW_UINT32 size);
using DSM_MEMFREE = void (*)(TW_HANDLE handle);
using DSM_MEMLOCK = TW_MEMREF (*)(TW_HANDLE handle);
using DSM_MEMUNLOCK = void (*)(TW_HANDLE handle);

#pragma pack(push, 2)

struct TW_ENTRYPOINT {
  TW_UINT32 Size;
  DSMENTRYPROC DSM_Entry;
  DSM_MEMALLOCATE DSM_MemAllocate;
  DSM_MEMFREE DSM_MemFree;
  DSM_MEMLOCK DSM_MemLock;
  DSM_MEMUNLOCK DSM_MemUnlock;
};

struct TW_CALLBACK {
  TW_MEMREF CallBackProc;  // a DSMENTRYPROC
  TW_UINT32 RefCon;
  TW_INT16 Message;
};

struct TW_CALLBACK2 {
  TW_MEMREF CallBackProc;  // a DSMENTRYPROC
  uintptr_t RefCon;
  TW_INT16 Message;
};

struct TW_STATUSUTF8 {
  TW_STATUS Status;
  TW_UINT32 Size;  // bytes, the ending zero included
  TW_HANDLE UTF8string;
};

#pragma pack(pop)

static_assert(sizeof(TW_ENTRYPOINT) == 44);
static_assert(offsetof(TW_ENTRYPOINT, DSM_Entry) == 4);
static_assert(sizeof(TW_CALLBACK) == 14);
static_assert(sizeof(TW_CALLBACK2) == 18);
static_assert(sizeof(TW_STATUSUTF8) == 16);

}  // namespace twain
