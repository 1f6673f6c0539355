// Acquisitions through the built manager and the virtual scanner: a Windows
// directory with the test's device profile, the engine's trace, a private
// folder for transfer files, and the checks every acquisition test shares
// (no global memory handle and no transfer file left behind). On the
// standard manager's road (standard_manager_road.h) the same acquisitions go
// through the stand-in for that manager, which must have freed its blocks too.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "image/bitmap.h"
#include "image/io_params.h"
#include "sources/virtual/device/expect.h"
#include "sources/virtual/device/profile.h"
#include "standard_manager_road.h"
#include "twain/acquisition/acquire.h"
#include "twain/connection/global_settings.h"
#include "twain/parameters/twain_params.h"
#include "twain_test_environment.h"
#include "win/memory.h"

namespace korvel::test {

inline constexpr const char* kDevice = "Virtual Test";

// A frame in inches, as the engine and the expected-pixel library take it.
struct InchFrame {
  double left, top, right, bottom;
  vscan::Frame Fixed() const {
    return vscan::Frame{vscan::Fixed::FromDouble(left), vscan::Fixed::FromDouble(top),
                        vscan::Fixed::FromDouble(right), vscan::Fixed::FromDouble(bottom)};
  }
};

// 8-bit colour of pixel (x, y) of an expected scan in TWAIN chunky layout.
inline TKVRGB ExpectedColour(const vscan::ExpectedImage& image, int32_t x, int32_t y) {
  const uint8_t* row = image.Row(y);
  switch (image.bitsPerPixel) {
    case 1: {
      const bool white = (row[x / 8] & (0x80 >> (x % 8))) != 0;
      return white ? kvWhite : kvBlack;
    }
    case 8:
      return TKVRGB{row[x], row[x], row[x]};
    case 16:
      return TKVRGB{row[2 * x + 1], row[2 * x + 1], row[2 * x + 1]};
    case 24:
      return TKVRGB{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    default:
      return TKVRGB{row[6 * x + 1], row[6 * x + 3], row[6 * x + 5]};
  }
}

// The first pixel whose 8-bit colour differs, or nothing.
inline std::string ColourDifference(const vscan::ExpectedImage& expected, const TKVBitmap& image,
                                    int32_t rows = -1) {
  if (rows < 0) rows = expected.height;
  if (image.Width() != expected.width || image.Height() < rows) {
    return "size " + std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
           ", expected " + std::to_string(expected.width) + " x " + std::to_string(rows);
  }
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < expected.width; ++x) {
      const TKVRGB want = ExpectedColour(expected, x, y);
      const TKVRGB got = image.Pixel(x, y);
      if (!(want == got)) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
               std::to_string(want.r) + "," + std::to_string(want.g) + "," +
               std::to_string(want.b) + " got " + std::to_string(got.r) + "," +
               std::to_string(got.g) + "," + std::to_string(got.b);
      }
    }
  }
  return {};
}

// The rows of an image exactly as stored, against the expected bytes of a
// destination format.
inline std::string ByteDifference(const vscan::ExpectedImage& expected, TKVBitmap& image) {
  const auto difference =
      vscan::FirstDifference(expected, image.Width(), image.Height(),
                             [&image](int32_t y) -> const uint8_t* { return image.Scanline(y); });
  return difference.value_or("");
}

class AcquireFixture : public ::testing::Test {
 protected:
  AcquireFixture() : fTransferDir(std::filesystem::path(env.WindowsDirectory()) / "transfer") {
    std::filesystem::create_directories(fTransferDir);
    KVGlobalSettings().SetTempPath(fTransferDir.string() + "/");
    if (StandardManagerRoad::Requested()) road.emplace(env);
    fHandlesBefore = KorvelGlobalHandleCount();
  }

  void TearDown() override {
    params.FreeResources();
    EXPECT_EQ(KorvelGlobalHandleCount(), fHandlesBefore) << "global memory handles left";
    EXPECT_TRUE(std::filesystem::is_empty(fTransferDir)) << "transfer file left";
    if (road) {
      EXPECT_EQ(road->BlocksLeft(), 0) << "blocks of the manager's memory left";
    }
  }

  // The one device of the test; "product_name" is added.
  void UseProfile(const std::string& text) {
    fProfileText = "product_name = " + std::string(kDevice) + "\n" + text;
    env.AddProfile("device.profile", fProfileText);
  }

  vscan::DeviceProfile Profile() const {
    auto parsed = vscan::ParseProfile(fProfileText, "device.profile");
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    return std::move(parsed).value();
  }

  // Resolution, pixel type, depth and frame of the next scan, without the
  // scanner's dialog.
  void Request(double dpi, uint16_t pixelType, uint16_t bits, const InchFrame& frame) {
    params.XResolution().SetCurrentValue(dpi);
    params.YResolution().SetCurrentValue(dpi);
    params.PixelType().SetCurrentValue(pixelType);
    params.BitDepth().SetCurrentValue(bits);
    params.SetAcquireFrameEnabled(true);
    params.SetAcquireFrameLeft(frame.left);
    params.SetAcquireFrameTop(frame.top);
    params.SetAcquireFrameRight(frame.right);
    params.SetAcquireFrameBottom(frame.bottom);
    params.SetVisibleDialog(false);
  }

  vscan::ExpectedImage Expected(double dpi, uint16_t pixelType, uint16_t bits,
                                const InchFrame& frame, int32_t page = 0) const {
    const vscan::ScanSource source{page, nullptr};
    return vscan::ExpectedScan(source, frame.Fixed(), vscan::Fixed::FromDouble(dpi),
                               vscan::Fixed::FromDouble(dpi), pixelType, bits);
  }

  bool Acquire(bool nativePixelFormat = false, PProgressRec progress = nullptr) {
    return KVTW_Acquire(&bitmap, false, params, {}, &io, progress, &params.TwainShared, nullptr,
                        nativePixelFormat, nullptr);
  }

  // Journal lines of a request, such as "DG_IMAGE\tDAT_IMAGEMEMXFER".
  std::vector<std::string> Requests(const std::string& head) const {
    std::vector<std::string> lines;
    for (const std::string& line : env.JournalLines()) {
      if (line.rfind(head + "\t", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  SettingsRestorer settings;
  TwainTestEnvironment env;
  std::optional<StandardManagerRoad> road;
  TraceCapture trace;
  TKVTwainParams params{nullptr};
  TKVBitmap bitmap;
  TIOParams io;

 private:
  std::filesystem::path fTransferDir;
  std::string fProfileText;
  size_t fHandlesBefore = 0;
};

}  // namespace korvel::test
