// File transfers that real drivers make hard: an image whose size is known
// only to the file, and a transfer folder that a crash has left a file in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "scripted_fixture.h"

namespace korvel::test {
namespace {

std::string SampleDifference(const TKVBitmap& image, int32_t width, int32_t length) {
  if (image.Width() != width || image.Height() != length) {
    return "size " + std::to_string(image.Width()) + " x " + std::to_string(image.Height());
  }
  for (int32_t y = 0; y < length; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t v = scripted::ImageSample(x, y);
      if (!(image.Pixel(x, y) == TKVRGB{v, v, v})) {
        return "pixel " + std::to_string(x) + ", " + std::to_string(y);
      }
    }
  }
  return {};
}

class UnknownSizeFileTest : public ScriptedSourceTest,
                            public ::testing::WithParamInterface<bool> {};

// The source never learns the length; the file it writes holds 16 x 5 pixels.
TEST_P(UnknownSizeFileTest, TakesTheImageAndItsSizeFromTheFile) {
  Script("width = 16\nlength = -1\nlength_after = -1\nimage_rows = 4\nbits = 8\n");
  Use(Transfer::file);
  const bool multi = GetParam();
  std::string delivered = "nothing";
  const TKVMultiCallBack collect = [&](TKVBitmap* image, TIOParams*&, int32_t, int32_t) {
    delivered = SampleDifference(*image, 16, 4);
  };
  if (multi) {
    EXPECT_TRUE(KVTW_Acquire(nullptr, true, params, collect, &io, nullptr, &params.TwainShared,
                             nullptr, false, nullptr))
        << ::testing::PrintToString(trace.Entries());
  } else {
    ASSERT_TRUE(Acquire()) << ::testing::PrintToString(trace.Entries());
    delivered = SampleDifference(bitmap, 16, 4);
  }
  EXPECT_EQ(delivered, "");
  EXPECT_EQ(io.Width(), 16);
  EXPECT_EQ(io.Height(), 4);
  EXPECT_EQ(io.OriginalHeight(), 4);
}

INSTANTIATE_TEST_SUITE_P(SingleAndMulti, UnknownSizeFileTest, ::testing::Bool(),
                         [](const auto& caseInfo) { return caseInfo.param ? "Multi" : "Single"; });

// A folder so deep that only the short fall-back name fits, holding that
// name already, left by a crash or owned by another user.
TEST_F(AcquireFixture, StaleFallbackFileGivesWayToAFreshName) {
  namespace fs = std::filesystem;
  std::string dir = env.WindowsDirectory() + "/deep";
  while (dir.size() < 237) {
    const size_t length = std::min<size_t>(40, 236 - dir.size());
    dir += '/';
    dir.append(length, 'd');
  }
  dir += "/";
  ASSERT_EQ(dir.size(), 238u);
  fs::create_directories(dir);
  const fs::path stale = dir + "~kvtwain.bmp";
  std::ofstream(stale) << "someone else's";
  KVGlobalSettings().SetTempPath(dir);
  UseProfile("");
  Request(100, twain::TWPT_GRAY, 8, InchFrame{1, 1, 1.5, 1.5});
  params.SetFileTransfer(true);

  ASSERT_TRUE(Acquire()) << ::testing::PrintToString(trace.Entries());
  EXPECT_EQ(bitmap.Width(), 50);
  std::ifstream in(stale);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "the fresh transfer file is deleted";
}

}  // namespace
}  // namespace korvel::test
