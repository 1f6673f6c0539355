// The standard Linux manager's road for the engine's acquisition tests: with
// KORVEL_TEST_STANDARD_MANAGER set, the engine finds the stand-in
// libtwaindsm.so.2 (standard_dsm/) on the library path and takes it before
// TWAIN_32.DLL, and the stand-in lists the sources of the test's Windows
// directory as the standard manager lists /usr/local/lib/twain. The stand-in
// stays loaded for the road's lifetime, so its counters can be read.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "twain/connection/global_settings.h"
#include "twain_test_environment.h"

namespace korvel::test {

class StandardManagerRoad {
 public:
  static bool Requested() { return std::getenv("KORVEL_TEST_STANDARD_MANAGER") != nullptr; }

  explicit StandardManagerRoad(TwainTestEnvironment& env)
      : fModule(dlopen(STANDARD_DSM, RTLD_NOW | RTLD_LOCAL)) {
    env.SetVariable("KORVEL_STANDARD_DSM_DIR", env.SourcesDirectory());
    env.SetVariable("LD_LIBRARY_PATH", std::filesystem::path(STANDARD_DSM).parent_path().string());
    KVGlobalSettings().SetTwainStandardManager(true);
    EXPECT_NE(fModule, nullptr) << dlerror();
    fBlocksBefore = LiveBlocks();
  }
  ~StandardManagerRoad() {
    if (fModule != nullptr) dlclose(fModule);
  }
  StandardManagerRoad(const StandardManagerRoad&) = delete;
  StandardManagerRoad& operator=(const StandardManagerRoad&) = delete;

  // Blocks of the stand-in's memory functions not freed since the road began.
  long BlocksLeft() const {
    return static_cast<long>(LiveBlocks()) - static_cast<long>(fBlocksBefore);
  }
  unsigned Delivered() const { return Counter<unsigned>("StandardDsmDelivered"); }
  unsigned Refused() const { return Counter<unsigned>("StandardDsmRefused"); }
  unsigned Twain2Sources() const { return Counter<unsigned>("StandardDsmTwain2Sources"); }
  unsigned Allocated() const { return Counter<unsigned>("StandardDsmAllocated"); }
  uint32_t AppGroups() const { return Counter<uint32_t>("StandardDsmAppGroups"); }

 private:
  size_t LiveBlocks() const { return Counter<size_t>("StandardDsmLiveBlocks"); }
  template <typename T>
  T Counter(const char* name) const {
    if (fModule == nullptr) return T{};
    const auto counter = reinterpret_cast<T (*)()>(dlsym(fModule, name));
    return counter != nullptr ? counter() : T{};
  }

  void* fModule;
  size_t fBlocksBefore = 0;
};

}  // namespace korvel::test
