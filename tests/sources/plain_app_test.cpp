// A plain TWAIN 1.x application in C (plain_app/), whose handles are
// pointers, scans through a fresh copy of the built TWAIN_32.DLL from each of
// our sources in every transfer mode: the containers it sends and reads, the
// buffer it lends by handle, and the DIB it frees are all plain heap blocks.
#include "plain_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "packed_image.h"
#include "sane_fixture.h"
#include "sane_reference.h"
#include "sources/virtual/device/expect.h"
#include "sources/virtual/device/profile.h"
#include "twain/protocol/twain_protocol.h"
#include "twain_test_environment.h"

namespace korvel::test {
namespace {

using namespace twain;

// The name becomes the first part of the test's name.
struct ModeCase {
  const char* name;
  plain_mode mode;
};

constexpr ModeCase kModes[] = {{"native", PLAIN_NATIVE},
                               {"memory_pointer", PLAIN_MEMORY_POINTER},
                               {"memory_handle", PLAIN_MEMORY_HANDLE},
                               {"file", PLAIN_FILE}};

struct FormatCase {
  const char* name;
  TW_UINT16 pixelType;
  TW_UINT16 bits;
};

// The bits count a whole pixel, so RGB is 24 and not 8 per channel.
constexpr FormatCase kFormats[] = {{"gray8", TWPT_GRAY, 8}, {"rgb24", TWPT_RGB, 24}};

// The reverse of the packing in plain_scan: 0x00028000 splits into Whole 2 and Frac 0x8000, which
// is 2.5. The shift keeps the sign in Whole.
TW_FIX32 Fix32(int32_t raw) {
  return TW_FIX32{static_cast<TW_INT16>(raw >> 16), static_cast<TW_UINT16>(raw & 0xFFFF)};
}

// Runs one scan per test in the mode and format of its parameters. The raw result stays in fScan,
// so a test can also use the frame and resolution the application was told.
class PlainApplicationTest : public ::testing::TestWithParam<std::tuple<ModeCase, FormatCase>> {
 protected:
  // The image of one scan as the application got it; empty on a failure.
  Image Scan(const char* product) {
    const auto& [mode, format] = GetParam();
    const std::string file = fEnv.WindowsDirectory() + "/plain.bmp";
    plain_scan_image(fEnv.ManagerPath().c_str(), product, format.pixelType, format.bits, mode.mode,
                     file.c_str(), &fScan);
    // The message is evaluated only when the expectation fails, so a null step name is not
    // streamed.
    EXPECT_EQ(fScan.failed, nullptr) << fScan.failed << ", rc " << fScan.return_code;
    // EXPECT does not leave the function, so a failed scan returns here before its unfilled fields
    // are compared.
    if (fScan.failed != nullptr) return {};
    EXPECT_EQ(fScan.pixel_type, format.pixelType);
    EXPECT_EQ(fScan.bits_per_pixel, format.bits);
    if (mode.mode == PLAIN_NATIVE) return FromDib(fScan.bytes, fScan.size);
    if (mode.mode == PLAIN_FILE) {
      std::ifstream in(file, std::ios::binary);
      const std::vector<uint8_t> bmp{std::istreambuf_iterator<char>(in), {}};
      EXPECT_GT(bmp.size(), 14u);
      // Skips the 14-byte BMP file header, because FromDib starts at the info header that a native
      // transfer also begins with.
      return bmp.size() > 14 ? FromDib(bmp.data() + 14, bmp.size() - 14) : Image{};
    }
    // A memory transfer is already packed top-down, so its bytes are taken as they are; SizedImage
    // supplies the dimensions and the expected size.
    Image image = SizedImage(fScan.width, fScan.length, fScan.bits_per_pixel);
    EXPECT_EQ(image.data.size(), fScan.size);
    image.data.assign(fScan.bytes, fScan.bytes + std::min(fScan.size, image.data.size()));
    return image;
  }

  // fScan starts zeroed, so this also works for a test that ended before scanning.
  void TearDown() override { plain_free(&fScan); }

  TwainTestEnvironment fEnv;
  plain_scan fScan{};
};

// Compares the delivered image with one computed directly from the same profile. The setup takes
// its frame, resolution and format from what the application read back, so wrong image info shows
// up as a difference in pixels or size.
TEST_P(PlainApplicationTest, ScansTheVirtualScannersChart) {
  const std::string profileText =
      "product_name = Plain Scanner\n"
      "pixel_types = gray, rgb\n"
      "frame = 0.5, 0.25, 2.5, 1.75\n"
      "resolution = 75\n";
  fEnv.AddProfile("plain.profile", profileText);
  const Image got = Scan("Plain Scanner");
  // Stops on the empty image of a failed scan, whose cause Scan has already reported.
  ASSERT_GT(got.height, 0);
  auto profile = vscan::ParseProfile(profileText, "plain.profile");
  ASSERT_TRUE(profile.ok()) << profile.error();
  vscan::ScanSetup setup;
  setup.source = profile.value().SourceFor(false, 0, 0);
  setup.frame = vscan::Frame{vscan::Fixed::FromTwain(Fix32(fScan.frame[0])),
                             vscan::Fixed::FromTwain(Fix32(fScan.frame[1])),
                             vscan::Fixed::FromTwain(Fix32(fScan.frame[2])),
                             vscan::Fixed::FromTwain(Fix32(fScan.frame[3]))};
  setup.xResolution = vscan::Fixed::FromTwain(Fix32(fScan.x_resolution));
  setup.yResolution = vscan::Fixed::FromTwain(Fix32(fScan.y_resolution));
  setup.pixelType = static_cast<uint16_t>(fScan.pixel_type);
  setup.bitsPerPixel = static_cast<uint16_t>(fScan.bits_per_pixel);
  const vscan::ExpectedImage expected = vscan::ExpectedScan(setup);
  // The frame is 2.5 - 0.5 = 2 wide and 1.75 - 0.25 = 1.5 high. At 75 per inch that makes 150
  // columns and 112.5 rows, expected as 113.
  EXPECT_EQ(got.width, 150);
  EXPECT_EQ(got.height, 113);
  EXPECT_EQ(vscan::FirstDifference(expected, got.data.data(), got.rowBytes, got.width, got.height)
                .value_or(""),
            "");
}

// Takes an image read directly through libsane as the reference. The backend is configured for the
// tested format before either read, so gray is compared with gray and colour with colour.
TEST_P(PlainApplicationTest, ScansLibsanesImageFromTheSaneSource) {
  const FormatCase& format = std::get<1>(GetParam());
  const bool colour = format.pixelType == TWPT_RGB;
  fEnv.UseSaneTestBackend(TestBackendConfig({{"mode", colour ? "Color" : "Gray"}}));
  const Image expected = ReadWithLibsane("test:0", {});
  ASSERT_GT(expected.height, 0);
  EXPECT_EQ(FirstDifference(expected, Scan(kFirstDevice)), "");
}

// Joins both names with an underscore, as in "native_gray8", since test names accept only letters,
// digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<ModeCase, FormatCase>>& p) {
  return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
}

// Four modes by two formats run each test above eight times.
INSTANTIATE_TEST_SUITE_P(ModesAndFormats, PlainApplicationTest,
                         ::testing::Combine(::testing::ValuesIn(kModes),
                                            ::testing::ValuesIn(kFormats)),
                         CaseName);

}  // namespace
}  // namespace korvel::test
