// Glass images from damaged or unusual files: each is refused with its reason
// or read as it is, and a bad one costs only the profile that names it.
#include "sources/virtual/device/glass.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "sources/virtual/device/profile.h"

namespace vscan {
namespace {

namespace fs = std::filesystem;

// Reads a sample file from the directory that KORVEL_DAMAGED_GLASS names. A file that cannot be
// opened gives an empty vector, which then shows up as a different error message in the tests.
std::vector<uint8_t> Damaged(const std::string& name) {
  std::ifstream in(std::string(KORVEL_DAMAGED_GLASS) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the value lowest byte first, as BMP headers store it: 62 becomes 62, 0, 0, 0. The four
// bytes from `at` must already exist.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// A 2 x 1 24-bit BMP: red, then blue; pixels per metre and the pixel-data
// offset as given.
std::vector<uint8_t> Bmp(uint32_t perMetre, uint32_t bitsOffset = 54) {
  // 14 bytes of file header, 40 of info header and one row: two pixels make 6 bytes, padded to 8
  // because BMP rows end on a multiple of four.
  std::vector<uint8_t> out(62, 0);
  out[0] = 'B', out[1] = 'M';
  Put32(out, 2, 62);
  Put32(out, 10, bitsOffset);
  Put32(out, 14, 40);
  Put32(out, 18, 2);
  Put32(out, 22, 1);
  out[26] = 1, out[28] = 24;
  Put32(out, 38, perMetre);
  Put32(out, 42, perMetre);
  // The first pixel takes bytes 54 to 56 as blue, green, red, so its red is the last of them. The
  // second starts at 57 with its blue.
  out[56] = 255;  // red: blue, green, red
  out[57] = 255;  // blue
  return out;
}

class GlassFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run side by side apart. A parameterised test
    // has a slash in its name, as in GivesTheReason/Png69Bytes, so the path can be two levels deep
    // and needs create_directories.
    fDir = fs::temp_directory_path() /
           ("vscan-glass-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(fDir);
  }
  void TearDown() override { fs::remove_all(fDir); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the returned path names a
    // finished file.
    std::ofstream(fDir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return (fDir / name).string();
  }
  fs::path fDir;
};

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The message is compared whole, not searched for a part.
struct RefusedCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* message;
};

class RefusedGlass : public GlassFiles, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedGlass, GivesTheReason) {
  // The file has no extension, so PNG and BMP must be told apart by content. The zero resolution
  // leaves it to the file to say how large its pixels are.
  const auto glass = LoadGlassImage(Write("glass", GetParam().bytes), Fixed{});
  ASSERT_FALSE(glass);
  EXPECT_EQ(glass.error(), GetParam().message);
}

// The small PNG claims 100000 x 100000, or 10,000,000,000 pixels, and must be refused on that
// claim. In the last case the offset of 20 lies before byte 54, where the headers end.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedGlass,
    ::testing::Values(RefusedCase{"Png69Bytes", Damaged("glass_png_69_bytes_bad_alloc.png"),
                                  "image of 100000x100000 pixels is larger than 150000000 pixels"},
                      // Its header claims 2304 bytes and its pixels start at offset 0.
                      RefusedCase{"BmpNegativeDpi", Damaged("glass_bmp_negative_dpi_oob.min.bmp"),
                                  "BMP file is truncated"},
                      RefusedCase{"BmpPixelsInsideTheHeader", Bmp(3937, 20),
                                  "BMP pixel data starts inside its header"}),
    [](const auto& p) { return p.param.name; });

TEST_F(GlassFiles, ResolutionBeyondWhatFitsFallsBackAndPixelsStayInside) {
  struct Case {
    uint32_t perMetre;
    double dpi;
  };
  // 1572864 per metre would be 39950 dpi, more than a resolution holds.
  for (const Case c : {Case{3937, 100.0}, Case{1572864, 300.0}, Case{0xFFFFFFFF, 300.0}}) {
    const auto glass = LoadGlassImage(Write("glass.bmp", Bmp(c.perMetre)), Fixed{});
    ASSERT_TRUE(glass) << glass.error();
    EXPECT_NEAR(glass.value()->DpiX().ToDouble(), c.dpi, 0.01) << c.perMetre;
    const int64_t half = int64_t{1} << 15;  // half an inch, in 1/65536
    // Positions are in 1/65536 inch, so at 300 dpi a pixel is 65536 / 300 = 218 units wide. Adding
    // half a step aims at a pixel's centre, where rounding cannot move the sample into its
    // neighbour.
    const int64_t step = (int64_t{65536} << 16) / glass.value()->DpiX().raw;  // one pixel
    EXPECT_EQ(glass.value()->At(step / 2, step / 2), (Rgb16{65535, 0, 0}));
    EXPECT_EQ(glass.value()->At(step + step / 2, step / 2), (Rgb16{0, 0, 65535}));
    // 50 inches to the right is far outside the two pixels and must read as white glass.
    EXPECT_EQ(glass.value()->At(half * 100, half), (Rgb16{65535, 65535, 65535}));
  }
}

// Writes a 5 x 4 RGB PNG whose pixel (x, y) is (x * 50, y * 60, 7).
void WritePng(const std::string& path, int interlace) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, 5, 4, 8, PNG_COLOR_TYPE_RGB, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Four rows of five 3-byte pixels. The buffer gets its full size here and never grows, so the
  // row pointers collected below stay valid.
  std::vector<uint8_t> rows(4 * 15);
  std::vector<png_bytep> pointers;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      uint8_t* p = rows.data() + y * 15 + x * 3;
      p[0] = uint8_t(x * 50), p[1] = uint8_t(y * 60), p[2] = 7;
    }
    pointers.push_back(rows.data() + y * 15);
  }
  // Writing the image as a whole lets libpng make the seven Adam7 passes itself, which is why it
  // needs pointers to all rows at once.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

TEST_F(GlassFiles, InterlacedPngGivesTheSamePixels) {
  for (int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
    const std::string path = (fDir / "glass.png").string();
    WritePng(path, interlace);
    const auto glass = LoadGlassImage(path, Fixed::FromInt(1));  // one pixel per inch
    ASSERT_TRUE(glass) << glass.error();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x)
        ASSERT_EQ(glass.value()->At(x * 65536 + 100, y * 65536 + 100),
                  (Rgb16{uint16_t(x * 50 * 257), uint16_t(y * 60 * 257), 7 * 257}))
            << interlace << ": " << x << "," << y;
  }
}

TEST_F(GlassFiles, EachBadGlassImageCostsOnlyItsProfile) {
  Write("big.png", Damaged("glass_png_69_bytes_bad_alloc.png"));
  Write("wrapped.bmp", Damaged("glass_bmp_negative_dpi_oob.min.bmp"));
  Write("good.bmp", Bmp(3937));
  auto profile = [&](const std::string& name, const std::string& image) {
    const std::string text = "product_name = " + name + "\nglass_image = " + image + "\n";
    Write(name + ".profile", std::vector<uint8_t>(text.begin(), text.end()));
  };
  profile("a", "big.png");
  profile("b", "good.bmp");
  profile("c", "wrapped.bmp");
  // Without a second argument the images are decoded during loading, so a and c drop out here
  // while b is kept. The errors come in the order of the profile names.
  const LoadedProfiles loaded = LoadProfiles(fDir.string());
  ASSERT_EQ(loaded.profiles.size(), 1u);
  EXPECT_EQ(loaded.profiles[0].productName, "b");
  ASSERT_EQ(loaded.errors.size(), 2u);
  EXPECT_EQ(loaded.errors[0],
            "a.profile: glass_image: image of 100000x100000 pixels is larger than 150000000 "
            "pixels");
  EXPECT_EQ(loaded.errors[1], "c.profile: glass_image: BMP file is truncated");
}

// A listing reads each image as far as its layout: the same refusals of the
// headers, and a damaged body found only when the image is decoded for a scan.
TEST_F(GlassFiles, AListingChecksTheImagesAndLeavesThemUndecoded) {
  Write("big.png", Damaged("glass_png_69_bytes_bad_alloc.png"));
  Write("wrapped.bmp", Damaged("glass_bmp_negative_dpi_oob.min.bmp"));
  const std::string good = (fDir / "good.png").string();
  WritePng(good, PNG_INTERLACE_NONE);
  const std::string cut = (fDir / "cut.png").string();
  WritePng(cut, PNG_INTERLACE_NONE);
  // IEND takes 12 bytes, so cutting 20 also removes the checksum of the pixel data and its last 4
  // bytes. The header stays whole.
  fs::resize_file(cut, fs::file_size(cut) - 20);  // the end of its pixel data and IEND
  auto profile = [&](const std::string& name, const std::string& image) {
    const std::string text =
        "product_name = " + name + "\nglass_image = " + image + "\nglass_image_dpi = 1\n";
    Write(name + ".profile", std::vector<uint8_t>(text.begin(), text.end()));
  };
  profile("a", "big.png");
  profile("b", "good.png");
  profile("c", "wrapped.bmp");
  profile("d", "cut.png");
  // In this mode d.png's damage goes unnoticed because it lies beyond the header, so d is listed
  // while a and c are refused as before.
  LoadedProfiles loaded = LoadProfiles(fDir.string(), GlassImages::checked);
  EXPECT_EQ(loaded.errors,
            (std::vector<std::string>{"a.profile: glass_image: image of 100000x100000 pixels is "
                                      "larger than 150000000 pixels",
                                      "c.profile: glass_image: BMP file is truncated"}));
  ASSERT_EQ(loaded.profiles.size(), 2u);
  // References, not copies: LoadGlassImageOf stores the decoded image in the profile it is given,
  // and the checks below look for it there.
  DeviceProfile& listed = loaded.profiles[0];
  DeviceProfile& damaged = loaded.profiles[1];
  EXPECT_EQ(listed.productName, "b");
  EXPECT_EQ(damaged.productName, "d");
  EXPECT_FALSE(listed.glassImage);
  EXPECT_FALSE(damaged.glassImage);

  // Decoding on demand returns nothing on success and the reason on failure. A failed profile
  // keeps its empty image.
  EXPECT_EQ(LoadGlassImageOf(listed), std::nullopt);
  ASSERT_TRUE(listed.glassImage);
  EXPECT_EQ(listed.glassImage->At(4 * 65536 + 100, 3 * 65536 + 100),
            (Rgb16{200 * 257, 180 * 257, 7 * 257}));
  EXPECT_EQ(LoadGlassImageOf(damaged), "d.profile: glass_image: PNG file is not valid");
  EXPECT_FALSE(damaged.glassImage);
}

}  // namespace
}  // namespace vscan
