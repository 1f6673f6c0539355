// The unchanged engine against Wine's own TWAIN manager (twain_32.dll in
// the system folder, found by the engine's search order) and the virtual scanner
// it loads: listing, and an image in each transfer mode with exactly the
// chart's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/io_params.h"
#include "sources/virtual/device/expect.h"
#include "twain/acquisition/acquire.h"
#include "twain/parameters/twain_params.h"
#include "twain/source_list/source_ops.h"
#include "wine_scanner.h"

namespace korvel::test {
namespace {

// The product names the engine lists, through a manager of its own search.
std::vector<std::string> ListedNames(const std::string& trace) {
  // Every call starts from fresh parameters, so no list from an earlier test is reused. The names
  // are copied into strings before FreeResources runs, and so stay valid for the caller.
  TKVTwainParams params{nullptr};
  TKVSourceList list;
  EXPECT_TRUE(KVTW_GetSourceList(list, &params.TwainShared, nullptr)) << trace;
  std::vector<std::string> names;
  for (const auto& identity : list) names.emplace_back(identity->ProductName);
  params.FreeResources();
  return names;
}

TEST_F(WineScannerTest, TheManagerInTheSystemFolderListsTheVirtualScanner) {
  const std::vector<std::string> names = ListedNames(Trace());
  EXPECT_NE(std::find(names.begin(), names.end(), kWineDevice), names.end())
      << testing::PrintToString(names);
}

// As on 64-bit Windows, whose TWAIN_32.DLL in the Windows folder is a 32-bit
// library: it does not load, and the search goes on.
TEST_F(WineScannerTest, AManagerThatDoesNotLoadInTheWindowsFolderIsPassedOver) {
  const std::filesystem::path unloadable = WindowsFolder() / "TWAIN_32.DLL";
  // The temporary stream is closed at the end of the statement, so the file is complete and no
  // longer held open when the search meets it.
  std::ofstream(unloadable, std::ios::binary) << "MZ, but no library";
  const std::vector<std::string> names = ListedNames(Trace());
  // Removed before the result is checked, so that the other tests search a Windows folder without
  // it.
  std::filesystem::remove(unloadable);
  EXPECT_NE(std::find(names.begin(), names.end(), kWineDevice), names.end())
      << testing::PrintToString(names);
}

// The expected values come from the profile the fixture writes: resolutions 100, 300 and 600, with
// 300 current.
TEST_F(WineScannerTest, TheEngineReadsTheScannersCapabilities) {
  TKVTwainParams params{nullptr};
  ASSERT_TRUE(params.SelectSourceByName(kWineDevice)) << Trace();
  EXPECT_EQ(params.XResolution().CurrentValue(), 300) << Trace();
  // An ASSERT, since Items(2) below is only meaningful when there are three entries.
  ASSERT_EQ(params.XResolution().Count(), 3);
  EXPECT_EQ(params.XResolution().Items(0), 100);
  EXPECT_EQ(params.XResolution().Items(2), 600);
  EXPECT_EQ(params.PixelType().Count(), 3);
  params.FreeResources();
}

enum class Mode { native, buffered, file };

// The pixels are the same in every mode, so they can't show which one ran. For that, traced holds
// a piece of text that the engine's trace must contain after the transfer.
struct TransferCase {
  Mode mode;
  const char* name;
  const char* traced;
};

// Gives the test's name its suffix, so it must be unique and made of letters, digits or
// underscores.
std::string CaseName(const ::testing::TestParamInfo<TransferCase>& info) { return info.param.name; }

class WineTransferTest : public WineScannerTest,
                         public ::testing::WithParamInterface<TransferCase> {};

TEST_P(WineTransferTest, DeliversTheChartsPixelsAndResolution) {
  const TransferCase c = GetParam();
  TKVTwainParams params{nullptr};
  ASSERT_TRUE(params.SelectSourceByName(kWineDevice)) << Trace();
  params.XResolution().SetCurrentValue(100);
  params.YResolution().SetCurrentValue(100);
  params.PixelType().SetCurrentValue(twain::TWPT_RGB);
  params.BitDepth().SetCurrentValue(24);
  // The frame is 2.6 - 1.1 = 1.5 wide and 1.9 - 0.9 = 1.0 high. At 100 dots per inch that makes
  // the 150 by 100 pixels checked below. The edges lie off the whole inches, so an ignored or
  // shifted frame shows up in the size or the pixels.
  params.SetAcquireFrameEnabled(true);
  params.SetAcquireFrameLeft(1.1);
  params.SetAcquireFrameTop(0.9);
  params.SetAcquireFrameRight(2.6);
  params.SetAcquireFrameBottom(1.9);
  params.SetVisibleDialog(false);
  // Native has no setter of its own: it is what remains when both flags are false. Both are set in
  // every case, so no default decides the mode.
  params.SetBufferedTransfer(c.mode == Mode::buffered);
  params.SetFileTransfer(c.mode == Mode::file);
  TKVBitmap bitmap;
  TIOParams io;

  ASSERT_TRUE(KVTW_Acquire(&bitmap, false, params, {}, &io, nullptr, &params.TwainShared, nullptr,
                           false, nullptr))
      << Trace();

  const vscan::Frame frame{vscan::Fixed::FromDouble(1.1), vscan::Fixed::FromDouble(0.9),
                           vscan::Fixed::FromDouble(2.6), vscan::Fixed::FromDouble(1.9)};
  // The reference image is computed from the same frame, resolution and pixel type, without going
  // through the manager, and then put into the bitmap's 24-bit layout.
  const vscan::ExpectedImage expected = vscan::ConvertForDestination(
      vscan::ExpectedScan(vscan::ScanSource{0, nullptr}, frame, vscan::Fixed::FromInt(100),
                          vscan::Fixed::FromInt(100), twain::TWPT_RGB, 24),
      vscan::DestFormat::kv24RGB);
  ASSERT_EQ(bitmap.PixelFormat(), kv24RGB);
  EXPECT_EQ(bitmap.Width(), 150);
  EXPECT_EQ(bitmap.Height(), 100);
  // No difference gives an empty optional, turned into an empty string here. A failure thus prints
  // the description of the first differing place instead of a bare false.
  EXPECT_EQ(
      vscan::FirstDifference(expected, bitmap.Width(), bitmap.Height(),
                             [&bitmap](int32_t y) -> const uint8_t* { return bitmap.Scanline(y); })
          .value_or(""),
      "");
  EXPECT_EQ(io.DpiX(), 100);
  EXPECT_EQ(io.DpiY(), 100);
  EXPECT_NE(Trace().find(c.traced), std::string::npos) << Trace();
  params.FreeResources();
}

// Each case runs the whole acquisition again, with a session of its own.
INSTANTIATE_TEST_SUITE_P(
    Modes, WineTransferTest,
    ::testing::Values(TransferCase{Mode::native, "Native", "Native transfer mode"},
                      TransferCase{Mode::buffered, "Buffered", "buffered transfer mode"},
                      TransferCase{Mode::file, "File", "File transfer mode"}),
    CaseName);

}  // namespace
}  // namespace korvel::test
