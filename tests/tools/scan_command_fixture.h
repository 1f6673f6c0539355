// korvel-scan as a user runs it: the built command as a child process in a
// folder of its own, on a temporary Windows directory with the built manager
// and sources, its temporary folder (TMPDIR) one the test can look into.
// KORVEL_SCAN_UNDER_TEST names an installed command to run instead, with the
// manager and the sources installed beside it (for the tests that write no
// device profiles: SANE's test backend).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "twain_test_environment.h"

namespace korvel::test {

// test:0 and test:1 of SANE's test backend, as our manager names them.
inline constexpr const char* kTestDevice = "Noname frontend-tester";

struct Ran {
  ChildExit exit;
  std::string out;
  std::string err;
};

class ScanCommandTest : public ::testing::Test {
 protected:
  ScanCommandTest();
  ~ScanCommandTest() override;

  // Two test devices with the colour pattern, `settings` (test.conf lines:
  // name, value) on top.
  void UseSaneTestBackend(const std::map<std::string, std::string>& settings = {});

  // korvel-scan in Work(); standard output and error kept beside it. It
  // gets no display, unless the test gives it its own with UseDisplay().
  Ran Scan(const std::vector<std::string>& arguments);
  std::unique_ptr<ChildProcess> StartScan(const std::vector<std::string>& arguments);
  Ran Finished(ChildProcess& child, int seconds = 120);
  std::string ScanErrors() const;  // standard error so far
  void UseDisplay() { fWithDisplay = true; }

  // scanimage with the same SANE configuration, in Reference().
  Ran ScanImage(const std::vector<std::string>& arguments);

  std::filesystem::path Work() const { return fRoot / "work"; }
  std::filesystem::path Reference() const { return fRoot / "reference"; }
  std::filesystem::path Temporary() const { return fRoot / "tmp"; }
  // The names in a folder, sorted.
  static std::vector<std::string> FilesIn(const std::filesystem::path& folder);

  TwainTestEnvironment fEnv;

 private:
  Ran Run(const std::string& program, const std::vector<std::string>& arguments,
          const std::filesystem::path& folder);

  std::filesystem::path fRoot;
  bool fWithDisplay = false;
};

// Empty when both are PNM files with the same header values and pixels,
// else what differs. The bits that pad a P4 row to whole bytes are no
// pixels: scanimage passes on what the backend left in them.
std::string ComparePnm(const std::string& expected, const std::string& got);

}  // namespace korvel::test
