// What the scanning API's tests share: a Windows directory with the built
// manager and sources, virtual scanners written per test, and the chart's
// pixels of a scan in the API's page layout.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "korvel/scan.h"
#include "sources/virtual/device/expect.h"
#include "twain_test_environment.h"

namespace korvel::test {

inline constexpr double kMmPerInch = 25.4;

class SdkFixture : public ::testing::Test {
 protected:
  // No display, whatever the machine has: a source's dialog then does what
  // its profile says the user does.
  SdkFixture() : fOut(std::filesystem::path(env.WindowsDirectory()) / "out") {
    std::filesystem::create_directories(fOut);
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY"}) env.UnsetVariable(display);
  }

  void AddScanner(const std::string& productName, const std::string& extraLines = "") {
    env.AddProfile(productName + ".profile", "product_name = " + productName + "\n" + extraLines);
  }

  // A scan of `mm` at 100 dots per inch in `mode`, from `paper` (empty: the
  // source's own).
  static ScanOptions Options(ColorMode mode, const Area& mm,
                             std::optional<PaperSource> paper = std::nullopt) {
    ScanOptions options;
    options.Mode = mode;
    options.XResolution = 100;
    options.ScanArea = mm;
    options.Paper = paper;
    return options;
  }

  std::string OutPath(const std::string& name) const { return (fOut / name).string(); }
  // Names in the output folder, temporary files included.
  std::vector<std::string> OutFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fOut))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The chart's pixels of a scan, in TWAIN's chunky layout; page 0 is the
  // glass, sheet s of a feeder chart page 2 s + 1.
  static vscan::ExpectedImage Expected(double dpi, uint16_t pixelType, uint16_t bits,
                                       const Area& mm, int32_t page = 0) {
    const vscan::ScanSource source{page, nullptr};
    const vscan::Frame frame{vscan::Fixed::FromDouble(mm.LeftMm / kMmPerInch),
                             vscan::Fixed::FromDouble(mm.TopMm / kMmPerInch),
                             vscan::Fixed::FromDouble((mm.LeftMm + mm.WidthMm) / kMmPerInch),
                             vscan::Fixed::FromDouble((mm.TopMm + mm.HeightMm) / kMmPerInch)};
    return vscan::ExpectedScan(source, frame, vscan::Fixed::FromDouble(dpi),
                               vscan::Fixed::FromDouble(dpi), pixelType, bits);
  }

  // The first difference between a page and an expected chunky scan, "" when
  // none. TWAIN's 16-bit samples are little-endian like the page's here.
  static std::string Difference(const vscan::ExpectedImage& expected, const Page& page) {
    const auto difference =
        vscan::FirstDifference(expected, page.Width(), page.Height(),
                               [&page](int32_t y) -> const uint8_t* { return page.Row(y).data(); });
    return difference.value_or("");
  }

  TwainTestEnvironment env;

 private:
  std::filesystem::path fOut;
};

}  // namespace korvel::test
