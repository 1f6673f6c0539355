// A manager the engine cannot take: in a Windows directory longer than it
// takes (the trace says why), or cut short by an interrupted install. No
// source is listed and nothing crashes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "twain/connection/trace_log.h"
#include "twain/parameters/twain_params.h"
#include "twain_test_environment.h"

namespace korvel::test {
namespace {

TEST(EngineManagerFileTest, OneLongerThanTheLimitListsNoSourceAndSaysWhy) {
  TwainTestEnvironment env;
  // A real folder with the manager in it, whose path is too long for the engine.
  std::filesystem::path longer = env.WindowsDirectory();
  while (longer.string().size() <= 300) longer /= std::string(40, 'w');
  std::filesystem::create_directories(longer);
  std::filesystem::copy_file(env.ManagerPath(), longer / "TWAIN_32.DLL");
  const char* saved = std::getenv("KORVEL_WINDIR");
  const std::string restore = saved != nullptr ? saved : "";
  setenv("KORVEL_WINDIR", longer.c_str(), 1);
  const std::string trace = env.WindowsDirectory() + "/../engine.trace";
  KVTW_SetLogFileName(trace);
  {
    TKVTwainParams params{nullptr};
    EXPECT_EQ(params.SourceCount(), 0);
    params.FreeResources();
  }
  KVTW_SetLogFileName("");
  setenv("KORVEL_WINDIR", restore.c_str(), 1);
  std::ifstream in(trace);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("KVTW_LoadSourceManager : No Windows directory of at most 256 characters"),
            std::string::npos)
      << text;
}

TEST(EngineManagerFileTest, ATruncatedManagerIsRefusedLikeAMissingOne) {
  TwainTestEnvironment env;
  const std::string path = env.ManagerPath();
  std::string image;
  {
    std::ifstream in(path, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // An interrupted install: the first half of the library.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << image.substr(0, image.size() / 2);
  TKVTwainParams params{nullptr};
  EXPECT_EQ(params.SourceCount(), 0);
  params.FreeResources();
}

}  // namespace
}  // namespace korvel::test
