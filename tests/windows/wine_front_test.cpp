// The acquisition front on Windows: a source chosen by name, and the scan in
// the component's own image, through Wine's manager.
#include <gtest/gtest.h>

#include "acquire/korvel_io.h"
#include "sources/virtual/device/expect.h"
#include "twain/parameters/twain_params.h"
#include "wine_scanner.h"

namespace korvel::test {
namespace {

TEST_F(WineScannerTest, TheFrontScansTheNamedSourceIntoItsImage) {
  TKorvelIO io(nullptr);
  TKVAcquireParams& params = io.AcquireParams();
  ASSERT_TRUE(params.SetSourceByStr(kWineDevice)) << Trace();
  params.SetVisibleDialog(false);
  params.SetXResolution(100);
  params.SetYResolution(100);

  ASSERT_TRUE(io.Acquire(false)) << io.TwainParams().LastErrorStr << Trace();

  TKVBitmap& image = *io.IEBitmap();
  EXPECT_EQ(io.Params().DpiX(), 100);
  EXPECT_EQ(io.Params().DpiY(), 100);
  ASSERT_EQ(image.PixelFormat(), kv24RGB);
  // The whole flatbed of the default profile.
  const vscan::ExpectedImage expected = vscan::ConvertForDestination(
      vscan::ExpectedScan(vscan::ScanSource{0, nullptr},
                          vscan::Frame{vscan::Fixed::FromInt(0), vscan::Fixed::FromInt(0),
                                       vscan::Fixed::FromDouble(image.Width() / 100.0),
                                       vscan::Fixed::FromDouble(image.Height() / 100.0)},
                          vscan::Fixed::FromInt(100), vscan::Fixed::FromInt(100), twain::TWPT_RGB,
                          24),
      vscan::DestFormat::kv24RGB);
  EXPECT_EQ(
      vscan::FirstDifference(expected, image.Width(), image.Height(),
                             [&image](int32_t y) -> const uint8_t* { return image.Scanline(y); })
          .value_or(""),
      "");
}

}  // namespace
}  // namespace korvel::test
