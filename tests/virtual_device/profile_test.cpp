// Device profiles: defaults of a minimal file, every key of a full one, clear
// messages for bad files, and loading a directory.
#include "sources/virtual/device/profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vscan {
namespace {

namespace fs = std::filesystem;

// With nothing but a product name the rest comes from defaults, so a change to a default shows up
// here.
TEST(Profile, MinimalProfileIsAFlatbed) {
  const auto parsed = ParseProfile("product_name = Flatbed One\n", "one.profile");
  ASSERT_TRUE(parsed) << parsed.error();
  const DeviceProfile& p = parsed.value();
  EXPECT_EQ(p.productName, "Flatbed One");
  EXPECT_EQ(p.fileName, "one.profile");
  EXPECT_TRUE(p.flatbed);
  EXPECT_FALSE(p.feeder);
  EXPECT_EQ(p.glassWidth.ToDouble(), 8.5);
  EXPECT_NEAR(p.glassHeight.ToDouble(), 11.69, 1e-4);
  // The default list has six resolutions and ends with the highest, 600 dpi.
  EXPECT_EQ(p.xResolutions.size(), 6u);
  EXPECT_EQ(p.xResolutions.back(), Fixed::FromInt(600));
  EXPECT_EQ(p.defaultResolution, Fixed::FromInt(100));
  ASSERT_EQ(p.pixelTypes.size(), 3u);
  // Depths are bits per pixel, all channels together: 24 is 8 per channel and 48 is 16.
  EXPECT_EQ(p.Offer(twain::TWPT_RGB)->bitsPerPixel, (std::vector<uint16_t>{24, 48}));
  EXPECT_EQ(p.Offer(twain::TWPT_GRAY)->defaultBitsPerPixel, 8);
  EXPECT_EQ(p.defaultPixelType, twain::TWPT_RGB);
  EXPECT_EQ(p.transferMechanisms.size(), 3u);
  EXPECT_EQ(p.preferredBufferSize, 65536u);
  EXPECT_EQ(p.defaultUnits, twain::TWUN_INCHES);
  // Without a frame key the scan starts out with the whole glass; the argument false asks for the
  // flatbed, not the feeder.
  EXPECT_EQ(p.InitialFrame(false), (Frame{{}, {}, p.glassWidth, p.glassHeight}));
  EXPECT_FALSE(p.glassImage);
  // Page 0 of the chart belongs to the flatbed; feeder pages start at 1.
  EXPECT_EQ(p.SourceFor(false, 0, 0).page, 0);
}

TEST(Profile, EveryKeyIsRead) {
  // The values differ from the defaults where the minimal profile shows one, so a key that was
  // ignored would be noticed. A new key needs a line here and a check below.
  const char* text = R"(# a feeder scanner that misbehaves
product_name = Feeder Two
manufacturer = Acme
product_family = Test Devices
version_info = 2.5 beta
version_major = 2
version_minor = 5
flatbed = no
feeder = yes
feeder_size = 8.27, 11.69
feeder_pages = 3
feeder_enabled = yes
duplex = 1pass
x_resolutions = 100, 200, 299.75
y_resolutions = 100, 200
resolution = 200
pixel_types = gray, palette
bit_depths_gray = 16, 8
pixel_type = gray
bit_depth = 8
bit_depth_units = channel
transfers = memory
file_formats = png
file_format = png
units = inches, centimeters
unit = centimeters
frame = 1, 1, 5, 5
threshold = 100
min_buffer = 512
max_buffer = 131072
preferred_buffer = 4096
custom_data = yes
custom_data_text = hello = world
ui_controllable = no
dialog_action = cancel
settings_dialog_action = cancel
dialog_scans = 3
dialog_close = owner
refuse_buffer_above_preferred = yes
paper_jam_page = 2
cancel_at_row = 17
unknown_length = yes
planar_only = yes
compression = packbits
vanilla_only = yes
refuse_capabilities = ICAP_BRIGHTNESS, 0x0101
fail_open = yes
fail_enable = yes
throw_on = DAT_IMAGEMEMXFER
throw_message = boom
delivered_rows = 40
strip_columns = 64
continuous_rows = yes
)";
  const auto parsed = ParseProfile(text, "two.profile");
  ASSERT_TRUE(parsed) << parsed.error();
  const DeviceProfile& p = parsed.value();
  EXPECT_EQ(p.manufacturer, "Acme");
  EXPECT_EQ(p.productFamily, "Test Devices");
  EXPECT_EQ(p.versionInfo, "2.5 beta");
  EXPECT_EQ(p.versionMajor, 2);
  EXPECT_EQ(p.versionMinor, 5);
  EXPECT_FALSE(p.flatbed);
  EXPECT_TRUE(p.feeder);
  EXPECT_EQ(p.feederWidth, Fixed::FromDouble(8.27));
  EXPECT_EQ(p.feederPages, 3);
  EXPECT_TRUE(p.feederEnabledDefault);
  EXPECT_EQ(p.duplex, Duplex::onePass);
  // 299.75 is exact in 16.16 fixed point, whole 299 and fraction 49152, so it can be compared
  // without a tolerance.
  EXPECT_EQ(p.xResolutions.back(), Fixed::FromTwain({299, 49152}));
  EXPECT_EQ(p.yResolutions.size(), 2u);
  EXPECT_EQ(p.defaultResolution, Fixed::FromInt(200));
  ASSERT_EQ(p.pixelTypes.size(), 2u);
  // The depths keep the order of the file, 16 before 8, and the default is the one named by
  // bit_depth, not the first in the list.
  EXPECT_EQ(p.Offer(twain::TWPT_GRAY)->bitsPerPixel, (std::vector<uint16_t>{16, 8}));
  EXPECT_EQ(p.Offer(twain::TWPT_GRAY)->defaultBitsPerPixel, 8);
  // No bit_depths key was given for palette, so it gets its default of 8.
  EXPECT_EQ(p.Offer(twain::TWPT_PALETTE)->bitsPerPixel, (std::vector<uint16_t>{8}));
  // A pixel type that is not listed has no offer at all, so callers must be ready for a null
  // pointer.
  EXPECT_EQ(p.Offer(twain::TWPT_RGB), nullptr);
  EXPECT_EQ(p.defaultPixelType, twain::TWPT_GRAY);
  EXPECT_EQ(p.bitDepthUnits, BitDepthUnits::perChannel);
  EXPECT_EQ(p.transferMechanisms, (std::vector<uint16_t>{twain::TWSX_MEMORY}));
  EXPECT_EQ(p.defaultFileFormat, twain::TWFF_PNG);
  EXPECT_EQ(p.defaultUnits, twain::TWUN_CENTIMETERS);
  // The frame is taken as written: choosing centimeters as the unit does not rescale 1, 1, 5, 5.
  EXPECT_EQ(p.InitialFrame(true),
            (Frame{Fixed::FromInt(1), Fixed::FromInt(1), Fixed::FromInt(5), Fixed::FromInt(5)}));
  EXPECT_EQ(p.defaultThreshold, 100);
  EXPECT_EQ(p.minBufferSize, 512u);
  EXPECT_EQ(p.maxBufferSize, 131072u);
  EXPECT_EQ(p.preferredBufferSize, 4096u);
  EXPECT_TRUE(p.customData);
  // Only the first equals sign separates key and value; the later one belongs to the text.
  EXPECT_EQ(p.customDataInitial, "hello = world");
  EXPECT_FALSE(p.uiControllable);
  EXPECT_EQ(p.dialogAction, DialogAction::cancel);
  EXPECT_EQ(p.settingsDialogAction, DialogAction::cancel);
  EXPECT_EQ(p.dialogScans, 3);
  EXPECT_EQ(p.dialogCloser, DialogCloser::owner);
  EXPECT_TRUE(p.refuseBufferAbovePreferred);
  EXPECT_EQ(p.paperJamPage, 2);
  EXPECT_EQ(p.cancelAtRow, 17);
  EXPECT_TRUE(p.unknownLength);
  EXPECT_TRUE(p.planarOnly);
  EXPECT_EQ(p.compression, twain::TWCP_PACKBITS);
  EXPECT_TRUE(p.vanillaOnly);
  // Capabilities may be given by name or by number: 0x0101 is ICAP_PIXELTYPE.
  EXPECT_EQ(p.refusedCapabilities,
            (std::vector<uint16_t>{twain::ICAP_BRIGHTNESS, twain::ICAP_PIXELTYPE}));
  EXPECT_TRUE(p.failOpen);
  EXPECT_TRUE(p.failEnable);
  EXPECT_EQ(p.throwOnDat, twain::DAT_IMAGEMEMXFER);
  EXPECT_EQ(p.throwMessage, "boom");
  EXPECT_EQ(p.deliveredRows, 40);
  EXPECT_EQ(p.stripColumns, 64);
  EXPECT_TRUE(p.continuousRows);
  // Feeder pages and sides each get their own chart page.
  EXPECT_EQ(p.SourceFor(true, 0, 0).page, 1);
  // Each sheet takes two pages, one per side, after the flatbed's page 0: 1 + 2 * 1 + 1 = 4 for
  // the back of the second sheet.
  EXPECT_EQ(p.SourceFor(true, 1, 1).page, 4);
}

TEST(Profile, BadFilesGiveClearMessages) {
  struct Case {
    const char* text;
    // The whole message is compared, so rewording one in the parser means changing it here too.
    const char* message;
  } cases[] = {
      {"product_name = A\ncolour = red\n", "bad.profile:2: unknown key 'colour'"},
      {"product_name = A\njust words\n", "bad.profile:2: expected key = value"},
      {"product_name = A\nproduct_name = B\n", "bad.profile:2: product_name: given twice"},
      {"\n\nfeeder = perhaps\nproduct_name = A\n",
       "bad.profile:3: feeder: 'perhaps' is not yes or no"},
      {"product_name = A\nresolutions = 100, x\n",
       "bad.profile:2: resolutions: 'x' is not a positive number"},
      {"product_name = A\nresolution = 123\n",
       "bad.profile:2: resolution: '123' is not an offered resolution"},
      {"product_name = A\npixel_types = bw, cmyk\n",
       "bad.profile:2: pixel_types: 'cmyk' is not one of bw, gray, rgb, palette"},
      {"product_name = A\nbit_depths_rgb = 8\n",
       "bad.profile:2: bit_depths_rgb: '8' is not a bit depth of rgb (bits per pixel)"},
      {"product_name = A\npixel_types = gray\nbit_depths_rgb = 24\n",
       "bad.profile:3: bit_depths_rgb: rgb is not among pixel_types"},
      {"product_name = A\nthreshold = 300\n", "bad.profile:2: threshold: '300' is outside 0..255"},
      {"product_name = A\ndialog_scans = 0\n",
       "bad.profile:2: dialog_scans: '0' is outside 1..1000"},
      {"product_name = A\nframe = 0, 0, 9, 5\n",
       "bad.profile:2: frame: '0, 0, 9, 5' is not a frame inside the scan area"},
      {"product_name = A\nrefuse_capabilities = ICAP_NOTHING\n",
       "bad.profile:2: refuse_capabilities: 'ICAP_NOTHING' is not a capability"},
      {"product_name = A\nthrow_on = DAT_WHATEVER\n",
       "bad.profile:2: throw_on: 'DAT_WHATEVER' is not a DAT_ name"},
      {"product_name = A\nunits = inches\nunit = centimeters\n",
       "bad.profile:3: unit: 'centimeters' is not offered"},
      {"# nothing\n", "bad.profile: product_name is missing"},
      {"product_name = A\nflatbed = no\n", "bad.profile: neither flatbed nor feeder"},
      {"product_name = A\npreferred_buffer = 10\n",
       "bad.profile: buffers must satisfy min_buffer <= preferred_buffer <= max_buffer"},
      {"product_name = A\nresolutions = 150, 300\n",
       "bad.profile: resolution: the default resolution is not offered"},
  };
  // The last case has no line to blame: the list 150, 300 leaves out the default of 100 and the
  // file does not set a resolution itself.
  for (const Case& c : cases) {
    const auto parsed = ParseProfile(c.text, "bad.profile");
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error(), c.message);
  }
}

// A range offers its minimum plus whole steps: 75 is 50 + 25 and is accepted, while 80 lies
// between 75 and 100 and is refused.
TEST(Profile, ResolutionRangeOffersItsSteps) {
  const auto ok = ParseProfile(
      "product_name = R\nresolution_range = 50, 1200, 25\nresolution = 75\n", "r.profile");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok.value().resolutionRange->step, Fixed::FromInt(25));
  EXPECT_FALSE(ParseProfile("product_name = R\nresolution_range = 50, 1200, 25\nresolution = 80\n",
                            "r.profile"));
}

class ProfileDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name holds just the process id, so the tests of one run use the same path. TearDown has
    // to empty it, or one test's profiles would be loaded by the next.
    fDir = fs::temp_directory_path() / ("vscan-profiles-" + std::to_string(::getpid()));
    fs::create_directories(fDir);
  }
  void TearDown() override { fs::remove_all(fDir); }
  void Write(const std::string& name, const std::string& text) {
    // Binary mode keeps line ends as written, and the temporary stream closes the file at the end
    // of the statement.
    std::ofstream(fDir / name, std::ios::binary) << text;
  }
  fs::path fDir;
};

TEST_F(ProfileDirectory, LoadsInFileNameOrderAndReportsBadFiles) {
  // Written before a.profile on purpose: the order of the results has to come from the names, not
  // from the order of creation.
  Write("b.profile", "product_name = Second\n");
  Write("a.profile", "product_name = First\n");
  Write("c.profile", "product_name = Third\nglass_image = missing.png\n");
  Write("d.profile", "oops\n");
  // Without the .profile extension a file is passed over silently; it gives neither a profile nor
  // an error.
  Write("notes.txt", "not a profile\n");
  // A 2 x 1 24-bit BMP at 100 dpi (3937 pixels per metre): red, then blue.
  const unsigned char bmp[] = {
      'B',  'M',  62, 0, 0, 0, 0, 0,  0, 0, 54, 0, 0, 0, 40,  0,   0, 0,    2,    0, 0,
      0,    1,    0,  0, 0, 1, 0, 24, 0, 0, 0,  0, 0, 8, 0,   0,   0, 0x61, 0x0F, 0, 0,
      0x61, 0x0F, 0,  0, 0, 0, 0, 0,  0, 0, 0,  0, 0, 0, 255, 255, 0, 0,    0,    0};
  std::ofstream(fDir / "glass.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  Write("e.profile", "product_name = Glass\nglass_image = glass.bmp\n");

  const LoadedProfiles loaded = LoadProfiles(fDir.string());
  // a, b and e remain. A missing glass image costs c its whole profile, not just the image.
  ASSERT_EQ(loaded.profiles.size(), 3u);
  EXPECT_EQ(loaded.profiles[0].productName, "First");
  EXPECT_EQ(loaded.profiles[1].productName, "Second");
  EXPECT_EQ(loaded.profiles[2].productName, "Glass");
  EXPECT_EQ(loaded.profiles[0].directory, fDir.string());
  ASSERT_EQ(loaded.errors.size(), 2u);
  // The image is opened after the lines are parsed, so this error has no line number, unlike the
  // syntax error of d.profile; the path shows that the name was looked up beside the profile.
  EXPECT_EQ(loaded.errors[0],
            "c.profile: glass_image: cannot open " + (fDir / "missing.png").string());
  EXPECT_EQ(loaded.errors[1], "d.profile:1: expected key = value");

  const auto& glass = loaded.profiles[2].glassImage;
  ASSERT_TRUE(glass);
  EXPECT_EQ(glass->Width(), 2);
  EXPECT_NEAR(glass->DpiX().ToDouble(), 100.0, 0.01);
  // At 100 dpi a pixel is about 655 units wide: 100 lies in the first, 700 in the second, and 2000
  // is past the image's end at about 1311.
  EXPECT_EQ(glass->At(100, 100), (Rgb16{65535, 0, 0}));
  EXPECT_EQ(glass->At(700, 100), (Rgb16{0, 0, 65535}));
  EXPECT_EQ(glass->At(2000, 100), (Rgb16{65535, 65535, 65535}));  // off the image
  // The flatbed's source carries the profile's glass image along, so that a scan can sample it.
  EXPECT_EQ(loaded.profiles[2].SourceFor(false, 0, 0).glass, glass);
}

// A directory that does not exist counts as one without profiles and is not reported as an error.
TEST_F(ProfileDirectory, MissingDirectoryGivesNothing) {
  const LoadedProfiles loaded = LoadProfiles((fDir / "absent").string());
  EXPECT_TRUE(loaded.profiles.empty());
  EXPECT_TRUE(loaded.errors.empty());
}

}  // namespace
}  // namespace vscan
