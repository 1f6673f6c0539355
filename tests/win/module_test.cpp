/*
 * Checks the Windows module calls on a small C library whose path is KORVEL_TEST_MODULE.
 * LoadLibraryA and GetModuleHandleExA can each add a load to a module, FreeLibrary takes one away,
 * and GetProcAddress finds exports by name. The loads are counted for the process, so every test
 * has to free what it loads: a leftover load would let a free succeed where a later test expects a
 * refusal. One test pins the module, which keeps it mapped from then on without counting as a
 * load.
 */
#include "win/module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win/memory.h"

namespace {

using Allocate = HGLOBAL (*)(const char*);
using Answer = int (*)();

TEST(Modules, LoadsLooksUpAndFrees) {
  HMODULE module = LoadLibraryA(KORVEL_TEST_MODULE);
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<Answer>(GetProcAddress(module, "FixtureAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // Clears the last error, so the code checked next can only come from the failed lookup.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(module));
}

// A path written the Windows way, with backslashes for separators, has to reach the same file.
TEST(Modules, PathWithBackslashesLoads) {
  std::string path = KORVEL_TEST_MODULE;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, nullptr);
  FreeLibrary(module);
}

TEST(Modules, MissingLibraryAndForeignHandlesAreRefused) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(LoadLibraryA("/nonexistent/TWAIN_32.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  int local = 0;
  // The address of a local variable stands for a handle that LoadLibraryA never returned.
  auto foreign = reinterpret_cast<HMODULE>(&local);
  EXPECT_FALSE(FreeLibrary(foreign));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetProcAddress(foreign, "FixtureAnswer"), nullptr);
}

TEST(Modules, FreeingMoreOftenThanLoadedIsRefused) {
  HMODULE module = LoadLibraryA(KORVEL_TEST_MODULE);
  ASSERT_NE(module, nullptr);
  // Loading again gives the same handle and adds a load, so two frees are needed and the third is
  // refused.
  ASSERT_EQ(LoadLibraryA(KORVEL_TEST_MODULE), module);
  EXPECT_TRUE(FreeLibrary(module));
  // One load is left, so the exports must still be found.
  EXPECT_NE(GetProcAddress(module, "FixtureAnswer"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(module));
}

// What a module registered elsewhere may still be called after it is freed.
TEST(Modules, APinnedModuleStaysMappedWhenFreed) {
  HMODULE module = LoadLibraryA(KORVEL_TEST_MODULE);
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<Answer>(GetProcAddress(module, "FixtureAnswer"));
  ASSERT_NE(answer, nullptr);
  HMODULE pinned = nullptr;
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, KORVEL_TEST_MODULE, &pinned));
  EXPECT_EQ(pinned, module);
  EXPECT_TRUE(FreeLibrary(module));
  // Calls through the pointer fetched before the free; it would point into unmapped memory had the
  // module gone.
  EXPECT_EQ(answer(), 42);
  EXPECT_FALSE(FreeLibrary(module)) << "pinning is no load of its own";
  // A module without loads can be loaded again, and as it stayed mapped it keeps its handle.
  EXPECT_EQ(LoadLibraryA(KORVEL_TEST_MODULE), module);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Modules, ModuleHandlesOfWhatIsLoadedByNameOrAddress) {
  HMODULE module = LoadLibraryA(KORVEL_TEST_MODULE);
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<LPCSTR>(GetProcAddress(module, "FixtureAnswer"));
  HMODULE found = nullptr;
  // With the address flag the string parameter carries an address inside the module, not a name.
  // The refcount flag makes this a pure query, which the frees at the end confirm.
  EXPECT_TRUE(GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, answer,
      &found));
  EXPECT_EQ(found, module);
  // Without a flag that says otherwise the handle is a load, freed once more.
  found = nullptr;
  EXPECT_TRUE(GetModuleHandleExA(0, KORVEL_TEST_MODULE, &found));
  EXPECT_EQ(found, module);
  // Two loads are open, one from LoadLibraryA and one from the lookup by name. A third free would
  // succeed if the lookup by address had counted as well.
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(module));
}

TEST(Modules, ModuleHandlesOfWhatIsNotLoadedOrWithContraryFlagsAreRefused) {
  // Starts out non-null, so the null found after the failed call shows that the call cleared it.
  HMODULE found = reinterpret_cast<HMODULE>(&found);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(GetModuleHandleExA(0, "/nonexistent/library.ds", &found));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(found, nullptr);
  int local = 0;
  // An address on the stack lies in no loaded module.
  EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                  reinterpret_cast<LPCSTR>(&local), &found));
  // Pinning changes how the module is held while the other flag asks for no change, so the pair is
  // refused as an invalid parameter.
  EXPECT_FALSE(GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, nullptr,
      &found));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Without a place for the result the call has to fail, not write through null.
  EXPECT_FALSE(GetModuleHandleExA(0, nullptr, nullptr));
}

TEST(Modules, MainProgramInstanceFindsItsExports) {
  // A null name means the running program. This call adds no load, so nothing is freed here.
  HMODULE self = GetModuleHandleA(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_NE(GetProcAddress(self, "GlobalAlloc"), nullptr);
}

// The module and this program share one table: what it allocates is
// freed here.
TEST(Modules, LoadedModuleAllocatesInTheSameTable) {
  HMODULE module = LoadLibraryA(KORVEL_TEST_MODULE);
  ASSERT_NE(module, nullptr);
  auto allocate = reinterpret_cast<Allocate>(GetProcAddress(module, "FixtureAllocate"));
  ASSERT_NE(allocate, nullptr);
  // Counted after the load, so the difference below is the fixture's one allocation.
  const SIZE_T count = KorvelGlobalHandleCount();
  HGLOBAL mem = allocate("from the source");
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(KorvelGlobalHandleCount(), count + 1);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(mem)), "from the source");
  GlobalUnlock(mem);
  EXPECT_EQ(GlobalFree(mem), nullptr);
  EXPECT_EQ(KorvelGlobalHandleCount(), count);
  FreeLibrary(module);
}

TEST(Modules, ErrorModeIsStoredAndReturned) {
  const UINT original = GetErrorMode();
  EXPECT_EQ(SetErrorMode(SEM_NOOPENFILEERRORBOX), original);
  EXPECT_EQ(GetErrorMode(), static_cast<UINT>(SEM_NOOPENFILEERRORBOX));
  // The mode belongs to the whole process, so the test puts the original back, and the value
  // returned on the way proves that the first call was stored.
  EXPECT_EQ(SetErrorMode(original), static_cast<UINT>(SEM_NOOPENFILEERRORBOX));
  EXPECT_EQ(GetErrorMode(), original);
}

}  // namespace
