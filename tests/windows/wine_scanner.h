// The virtual scanner as Wine's own TWAIN manager finds it: the runner has
// installed the source as <windows>\twain_64\sane.ds, the one 64-bit source
// name that manager loads, and this program writes the device profile next
// to it. The manager lists its sources once per process, so one profile
// serves every test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace korvel::test {

inline constexpr const char* kWineDevice = "Wine Virtual Test";

// The Windows directory, C:\windows under Wine.
std::filesystem::path WindowsFolder();

class WineScannerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // The folder the engine's transfer files go to, emptied after each test.
  static std::filesystem::path TransferFolder();
  // The engine's trace of the test so far.
  std::string Trace() const;

  void SetUp() override;
  void TearDown() override;
};

}  // namespace korvel::test
