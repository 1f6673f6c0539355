// korvel-scan over a virtual scanner with a feeder, written per test, and
// the chart's pixels each page must hold, as the device model computes them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pnm_file.h"
#include "scan_command_fixture.h"
#include "sources/virtual/device/expect.h"
#include "sources/virtual/device/profile.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::test {

inline constexpr const char* kFeederDevice = "Test Feeder";

// Two inches by one: whole numbers of millimetres would not be whole numbers
// of inches, so the frame is exact on both sides.
inline const std::vector<std::string> kArea{"-l", "0", "-t", "0", "-x", "50.8", "-y", "25.4"};
inline const vscan::Frame kFrame{vscan::Fixed::FromInt(0), vscan::Fixed::FromInt(0),
                                 vscan::Fixed::FromInt(2), vscan::Fixed::FromInt(1)};

class VirtualFeederFixture : public ScanCommandTest {
 protected:
  void AddFeeder(const std::string& lines) {
    UseProfile("feeder.profile",
               std::string("product_name = ") + kFeederDevice +
                   "\nflatbed = false\nfeeder = true\nresolutions = 75, 150\nresolution = 75\n" +
                   lines);
  }

  // The device of a profile file, whose pages the chart's are compared with.
  void UseProfile(const std::string& fileName, const std::string& text) {
    fEnv.AddProfile(fileName, text);
    auto parsed = vscan::ParseProfile(text, fileName);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    fProfile = std::move(parsed).value();
  }

  // A delivered PNM of kFrame at `dpi` against the chart of `sheet`'s `side`.
  std::string CompareWithChart(const std::string& pnm, int sheet, int side, uint16_t pixelType,
                               uint16_t bitsPerPixel, int dpi = 75) {
    const std::optional<PnmFile> file = ReadPnm(pnm);
    if (!file) return "no PNM";
    vscan::ExpectedImage expected = vscan::ExpectedScan(
        fProfile.SourceFor(true, sheet, side), kFrame, vscan::Fixed::FromInt(dpi),
        vscan::Fixed::FromInt(dpi), pixelType, bitsPerPixel);
    // TWAIN's bitonal 0 is black; PBM's 1 is.
    if (pixelType == twain::TWPT_BW)
      for (uint8_t& byte : expected.data) byte = static_cast<uint8_t>(~byte);
    return vscan::FirstDifference(expected, reinterpret_cast<const uint8_t*>(file->pixels.data()),
                                  expected.rowBytes, file->width, file->height)
        .value_or("");
  }

  // korvel-scan on the feeder with `options`, over kArea.
  Ran ScanFeederArea(const std::vector<std::string>& options) {
    std::vector<std::string> arguments{"-d", kFeederDevice};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), kArea.begin(), kArea.end());
    return Scan(arguments);
  }

  vscan::DeviceProfile fProfile;
};

}  // namespace korvel::test
