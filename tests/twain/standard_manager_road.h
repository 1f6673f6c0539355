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
    // The virtual scanner is the default there, as it is on our manager.
    env.SetVariable("KORVEL_STANDARD_DSM_DEFAULT", "korvel_virtual.ds");
    env.SetVariable("LD_LIBRARY_PATH", std::filesystem::path(STANDARD_DSM).parent_path().string());
    KVGlobalSettings().SetTwainStandardManager(true);
    EXPECT_NE(fModule, nullptr) << dlerror();
    fBlocksBefore = Count("live blocks");
  }
  ~StandardManagerRoad() {
    if (fModule != nullptr) dlclose(fModule);
  }
  StandardManagerRoad(const StandardManagerRoad&) = delete;
  StandardManagerRoad& operator=(const StandardManagerRoad&) = delete;

  // Blocks of the stand-in's memory functions not freed since the road began.
  long BlocksLeft() const {
    return static_cast<long>(Count("live blocks")) - static_cast<long>(fBlocksBefore);
  }
  uint64_t Delivered() const { return Count("delivered"); }
  uint64_t Refused() const { return Count("refused"); }
  uint64_t Twain2Sources() const { return Count("twain2 sources"); }
  uint64_t Allocated() const { return Count("allocated"); }
  uint32_t AppGroups() const { return static_cast<uint32_t>(Count("application groups")); }

 private:
  uint64_t Count(const char* what) const {
    if (fModule == nullptr) return 0;
    const auto count =
        reinterpret_cast<uint64_t (*)(const char*)>(dlsym(fModule, "StandardDsmCount"));
    return count != nullptr ? count(what) : 0;
  }

  void* fModule;
  uint64_t fBlocksBefore = 0;
};

}  // namespace korvel::test
