// A manager the engine cannot take: in a Windows directory longer than it
// takes (the trace says why), or cut short by an interrupted install. No
// source is listed and nothing crashes. One at exactly the longest length
// is still taken.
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

// A real folder of path length `length` with the manager in it, made the
// Windows directory while the engine lists its sources once; the trace of
// that listing.
std::string ListFromWindowsDirectoryOf(size_t length) {
  TwainTestEnvironment env;
  std::filesystem::path folder = env.WindowsDirectory();
  while (folder.string().size() + 41 < length) folder /= std::string(40, 'w');
  folder /= std::string(length - folder.string().size() - 1, 'x');
  EXPECT_EQ(folder.string().size(), length);
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(env.ManagerPath(), folder / "TWAIN_32.DLL");
  const char* saved = std::getenv("KORVEL_WINDIR");
  const std::string restore = saved != nullptr ? saved : "";
  setenv("KORVEL_WINDIR", folder.c_str(), 1);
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
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr const char* kTooLong =
    "KVTW_LoadSourceManager : No Windows directory of at most 256 characters";

TEST(EngineManagerFileTest, OneLongerThanTheLimitListsNoSourceAndSaysWhy) {
  const std::string text = ListFromWindowsDirectoryOf(300);
  EXPECT_NE(text.find(kTooLong), std::string::npos) << text;
  EXPECT_EQ(text.find("KVTW_LoadSourceManager : Load OK"), std::string::npos) << text;
}

TEST(EngineManagerFileTest, OneOfExactlyTheLimitIsTaken) {
  for (const size_t length : {size_t{255}, size_t{256}}) {
    const std::string text = ListFromWindowsDirectoryOf(length);
    EXPECT_EQ(text.find(kTooLong), std::string::npos) << length << "\n" << text;
    EXPECT_NE(text.find("KVTW_LoadSourceManager : Load OK"), std::string::npos) << length << "\n"
                                                                                << text;
  }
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
