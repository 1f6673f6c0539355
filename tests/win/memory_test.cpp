/*
 * Checks the global memory functions: GlobalAlloc enters a block in a table and gives out a
 * handle, GlobalLock turns the handle into a pointer, and GlobalFree removes the entry.
 * KorvelGlobalHandleCount shows the size of that table, which the whole process shares. The tests
 * therefore compare it with a count taken on the way, not with zero, so entries left from
 * elsewhere do not disturb them.
 */
#include "win/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// GHND asks for a movable, zeroed block. The contents have to survive an unlock and a second lock,
// and GlobalFree answers null on success.
TEST(GlobalMemory, ZeroInitialisedBlockKeepsItsSizeAndContents) {
  const SIZE_T before = KorvelGlobalHandleCount();
  HGLOBAL mem = GlobalAlloc(GHND, 100);
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(KorvelGlobalHandleCount(), before + 1);
  EXPECT_EQ(GlobalSize(mem), 100u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(mem));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << i;
  std::memset(bytes, 0xAB, 100);
  GlobalUnlock(mem);
  auto* again = static_cast<unsigned char*>(GlobalLock(mem));
  EXPECT_EQ(again[99], 0xAB);
  GlobalUnlock(mem);
  EXPECT_EQ(GlobalFree(mem), nullptr);
  EXPECT_EQ(KorvelGlobalHandleCount(), before);
}

// Peers that take a handle for the pointer read a fixed block directly.
TEST(GlobalMemory, FixedHandleIsTheBlockAndMovableHandleIsNot) {
  HGLOBAL fixed = GlobalAlloc(GPTR, 16);
  HGLOBAL movable = GlobalAlloc(GHND, 16);
  ASSERT_NE(fixed, nullptr);
  ASSERT_NE(movable, nullptr);
  EXPECT_EQ(GlobalLock(fixed), static_cast<void*>(fixed));
  EXPECT_EQ(GlobalSize(fixed), 16u);
  // Writes through the handle itself without a lock, then reads the byte back through GlobalLock
  // to show that both are the same memory.
  static_cast<unsigned char*>(static_cast<void*>(fixed))[15] = 0x5A;
  EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(fixed))[15], 0x5A);
  void* data = GlobalLock(movable);
  EXPECT_NE(static_cast<void*>(movable), data);
  GlobalUnlock(movable);
  // Two unlocks, one for each GlobalLock of the fixed block above.
  GlobalUnlock(fixed);
  GlobalUnlock(fixed);
  EXPECT_EQ(GlobalFree(fixed), nullptr);
  EXPECT_EQ(GlobalFree(movable), nullptr);
  // The handle of a fixed block is a real address, yet after the free the table must no longer
  // know it.
  EXPECT_EQ(GlobalLock(fixed), nullptr);
}

// A peer that frees a fixed block with free(): the address the allocator
// hands out again becomes a new block, the old entry is not freed twice.
TEST(GlobalMemory, FixedBlockFreedOutsideTheTableMakesWayForANewOne) {
  HGLOBAL first = GlobalAlloc(GMEM_FIXED, 24);
  ASSERT_NE(first, nullptr);
  std::memset(static_cast<void*>(first), 0xEE, 24);
  std::free(static_cast<void*>(first));
  // Taken after free(), which tells the table nothing, so this count still includes the stale
  // entry of `first`.
  const SIZE_T count = KorvelGlobalHandleCount();
  HGLOBAL second = GlobalAlloc(GMEM_FIXED, 24);
  ASSERT_NE(second, nullptr);
  // Reuse of the address is up to the allocator; without it there is no collision to test.
  if (second != first) {
    GlobalFree(second);
    GTEST_SKIP() << "this allocator does not give a freed address back at once";
  }
  // The new block replaces the stale entry under the same address, so the count stays. Freeing it
  // then gives one less than `count`.
  EXPECT_EQ(KorvelGlobalHandleCount(), count);
  EXPECT_EQ(GlobalSize(second), 24u);
  EXPECT_EQ(GlobalLock(second), static_cast<void*>(second));
  GlobalUnlock(second);
  EXPECT_EQ(GlobalFree(second), nullptr);
  EXPECT_EQ(KorvelGlobalHandleCount(), count - 1);
}

TEST(GlobalMemory, LockCountsNest) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_NE(GlobalLock(mem), nullptr);
  ASSERT_NE(GlobalLock(mem), nullptr);
  EXPECT_TRUE(GlobalUnlock(mem));  // still locked once
  // A nonzero error is set first, so the ERROR_SUCCESS read afterwards must come from
  // GlobalUnlock.
  SetLastError(ERROR_INVALID_PARAMETER);
  // FALSE has two meanings that only the last error separates: the final lock was just released,
  // or, on the next call, no lock was held.
  EXPECT_FALSE(GlobalUnlock(mem));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(GlobalUnlock(mem));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  GlobalFree(mem);
}

// A freed handle and handles this table never gave out, among them the
// address of real memory, are refused without being dereferenced.
TEST(GlobalMemory, FreedOrForeignHandleIsRefused) {
  HGLOBAL freed = GlobalAlloc(GHND, 32);
  ASSERT_EQ(GlobalFree(freed), nullptr);
  int local = 7;
  const HGLOBAL refused[] = {freed, reinterpret_cast<HGLOBAL>(&local),
                             reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(0x1)),
                             reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(0xDEADBEEF0))};
  const SIZE_T count = KorvelGlobalHandleCount();
  for (HGLOBAL mem : refused) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GlobalLock(mem), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(mem), 0u);
    EXPECT_FALSE(GlobalUnlock(mem));
    // GlobalFree signals failure by returning the handle it was given.
    EXPECT_EQ(GlobalFree(mem), mem);
  }
  EXPECT_EQ(KorvelGlobalHandleCount(), count);
  EXPECT_EQ(local, 7);
}

TEST(GlobalMemory, HugeRequestFailsWithoutAHandle) {
  const SIZE_T count = KorvelGlobalHandleCount();
  SetLastError(ERROR_SUCCESS);
  // Half the address range cannot be allocated. The refusal must report lack of memory and leave
  // no entry in the table.
  EXPECT_EQ(GlobalAlloc(GHND, static_cast<SIZE_T>(-1) / 2), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(KorvelGlobalHandleCount(), count);
}

TEST(GlobalMemory, TableIsSharedByThreads) {
  const SIZE_T count = KorvelGlobalHandleCount();
  std::vector<HGLOBAL> handles(4000);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&, t] {
      // Each thread fills its own range, thread 2 the slots 2000 to 2999, and the vector has its
      // full size beforehand, so only the table itself is contended.
      for (int i = 0; i < 1000; ++i) handles[t * 1000 + i] = GlobalAlloc(GHND, 4);
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(KorvelGlobalHandleCount(), count + 4000);
  // The blocks are freed on a thread that allocated none of them, so a handle must not be tied to
  // its creator.
  std::thread freer([&] {
    for (HGLOBAL mem : handles) EXPECT_EQ(GlobalFree(mem), nullptr);
  });
  freer.join();
  EXPECT_EQ(KorvelGlobalHandleCount(), count);
}

}  // namespace
