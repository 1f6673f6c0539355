// Global memory: a process-wide table of registered blocks. A movable
// block's handle is an id; a fixed block's handle is its own address, as on
// Windows and as Linux TWAIN peers take every handle to be.
#include "win/memory.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "handle_ids.h"

namespace {

using korvel::win::HandleOf;
using korvel::win::IdOf;

// The storage comes from malloc or calloc, so it must go back through free, not delete.
struct FreeBytes {
  void operator()(unsigned char* bytes) const { std::free(bytes); }
};

// The size is the one asked for, so it can be 0 while one byte is stored.
struct Block {
  std::unique_ptr<unsigned char, FreeBytes> data;
  SIZE_T size = 0;
  unsigned locks = 0;
};

struct Table {
  std::mutex mutex;
  std::unordered_map<uintptr_t, Block> blocks;
  korvel::win::HandleIds ids{0x4};
};

// Never destroyed: a fixed block that a peer freed with free() may still
// have its entry at exit, and must not be freed a second time then.
Table& table() {
  static Table& instance = *new Table;
  return instance;
}

// The block of a handle, or null (with the last error set) when the handle
// is not a live one. Call with the table locked.
Block* find(Table& t, HGLOBAL mem) {
  auto it = t.blocks.find(IdOf(mem));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // At least one byte, so that every block has its own address.
  const SIZE_T storage = bytes == 0 ? 1 : bytes;
  Block block;
  block.data.reset(static_cast<unsigned char*>(
      (flags & GMEM_ZEROINIT) != 0 ? std::calloc(storage, 1) : std::malloc(storage)));
  if (!block.data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  block.size = bytes;
  const bool fixed = (flags & GMEM_MOVEABLE) == 0;
  const auto address = reinterpret_cast<uintptr_t>(block.data.get());
  Table& t = table();
  std::lock_guard lock(t.mutex);
  // Ids carry a tag in their low bits, where the allocator's addresses (aligned
  // for every type) have zeros, so the two never meet.
  const uintptr_t id = fixed ? address : t.ids.Next();
  // The allocator handed out an address still in the table: that block was
  // freed with free() by a peer that takes handles for pointers, so its
  // entry owns nothing any more.
  if (auto stale = t.blocks.find(id); stale != t.blocks.end()) {
    static_cast<void>(stale->second.data.release());
    t.blocks.erase(stale);
  }
  t.blocks.emplace(id, std::move(block));
  return HandleOf<HGLOBAL>(id);
}

// Repeated locks give the same address, since the table owns the bytes through a pointer and they
// stay put when it grows.
LPVOID GlobalLock(HGLOBAL mem) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Block* block = find(t, mem);
  if (block == nullptr) return nullptr;
  ++block->locks;
  return block->data.get();
}

// FALSE has two meanings, told apart by the last error. After two locks, the first unlock returns
// TRUE, the second FALSE with ERROR_SUCCESS, and a third FALSE with ERROR_NOT_LOCKED.
BOOL GlobalUnlock(HGLOBAL mem) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Block* block = find(t, mem);
  if (block == nullptr) return FALSE;
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  --block->locks;
  if (block->locks == 0) {
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  return TRUE;
}

// 0 is also the answer for an empty block; only a bad handle sets the last error.
SIZE_T GlobalSize(HGLOBAL mem) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Block* block = find(t, mem);
  return block == nullptr ? 0 : block->size;
}

// Null means success, and the handle comes back on failure. The lock count is not consulted:
// pointers from GlobalLock end with the block.
HGLOBAL GlobalFree(HGLOBAL mem) {
  if (mem == nullptr) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (t.blocks.erase(IdOf(mem)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  return nullptr;
}

LPVOID KorvelGlobalDetach(HGLOBAL mem, SIZE_T* size) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Block* block = find(t, mem);
  if (block == nullptr) return nullptr;
  if (block->locks != 0) {
    SetLastError(ERROR_LOCKED);
    return nullptr;
  }
  if (size != nullptr) *size = block->size;
  LPVOID bytes = block->data.release();
  t.blocks.erase(IdOf(mem));
  return bytes;
}

SIZE_T KorvelGlobalHandleCount(void) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return t.blocks.size();
}
