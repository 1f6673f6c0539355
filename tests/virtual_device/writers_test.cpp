// Image files of a scan, the kit's writers fed by the scanner's rows, read
// back hold the expected pixels.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "sources/virtual/device/expect.h"
#include "sources/virtual/page_rows.h"

namespace vscan {
namespace {

namespace fs = std::filesystem;

// Here `bits` counts the whole pixel over its channels, so RGB with 48 means three samples of 16
// bits. The TIFF test relies on this when it multiplies bits per sample by samples.
struct Kind {
  uint16_t pixelType;
  uint16_t bits;
};
// Later tests pick entries by position: index 1 must stay 8-bit gray and index 3 24-bit RGB,
// depths that the BMP writer is also tested with.
const Kind kKinds[] = {{twain::TWPT_BW, 1},   {twain::TWPT_GRAY, 8}, {twain::TWPT_GRAY, 16},
                       {twain::TWPT_RGB, 24}, {twain::TWPT_RGB, 48}, {twain::TWPT_PALETTE, 8}};

// The two resolutions differ, so a writer that swaps the axes fails the density checks.
ScanSetup MakeScan(const Kind& k) {
  ScanSetup s;
  s.frame = {Fixed::FromDouble(0.9), Fixed::FromDouble(0.7), Fixed::FromDouble(2.5),
             Fixed::FromDouble(1.9)};
  s.xResolution = Fixed::FromInt(60);
  s.yResolution = Fixed::FromInt(40);
  s.pixelType = k.pixelType;
  s.bitsPerPixel = k.bits;
  return s;
}

// The colour a reader that widens everything to 16-bit RGB sees.
Rgb16 Widened(const ScanSetup& s, const ExpectedImage& e, int32_t x, int32_t y) {
  const uint8_t* row = e.Row(y);
  // Multiplying by 257 copies the byte into both halves: 0x80 becomes 0x8080 and 255 becomes
  // 65535, so full white stays full white.
  const auto w8 = [](uint8_t v) { return static_cast<uint16_t>(v * 257); };
  // Samples of 16 bits lie low byte first in the expected rows: the bytes 0x34, 0x12 give 0x1234.
  const auto le16 = [](const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); };
  switch (s.bitsPerPixel) {
    case 1: {
      // The leftmost pixel is the highest bit of its byte, and a set bit is white. For x = 10 that
      // is byte 1, shifted right by 5.
      const uint16_t v = (row[x / 8] >> (7 - x % 8) & 1) ? 65535 : 0;
      return {v, v, v};
    }
    case 8: {
      // Palette and gray share the depth of 8, so the pixel type decides whether the byte is an
      // index to look up or the gray level itself.
      if (s.pixelType == twain::TWPT_PALETTE) {
        const Rgb8 c = PaletteEntry(row[x]);
        return {w8(c.r), w8(c.g), w8(c.b)};
      }
      return {w8(row[x]), w8(row[x]), w8(row[x])};
    }
    case 16:
      return {le16(row + 2 * x), le16(row + 2 * x), le16(row + 2 * x)};
    case 24:
      return {w8(row[3 * x]), w8(row[3 * x + 1]), w8(row[3 * x + 2])};
    // This is the 48-bit case: 6 bytes a pixel, so pixel 2 starts at byte 12.
    default:
      return {le16(row + 6 * x), le16(row + 6 * x + 2), le16(row + 6 * x + 4)};
  }
}

class Writers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    fDir = fs::temp_directory_path() / ("vscan-writers-" + std::to_string(::getpid()));
    fs::create_directories(fDir);
  }
  void TearDown() override { fs::remove_all(fDir); }
  std::string Path(const std::string& name) const { return (fDir / name).string(); }
  fs::path fDir;
};

TEST_F(Writers, BmpAndPngReadBackAsTheScan) {
  for (const Kind& k : kKinds) {
    const ScanSetup s = MakeScan(k);
    const ExpectedImage e = ExpectedScan(s);
    std::vector<uint16_t> formats{twain::TWFF_PNG};
    // BMP is tried only at 8 and 24 bits; the other depths go through PNG alone.
    if (k.bits == 8 || k.bits == 24) formats.push_back(twain::TWFF_BMP);
    for (uint16_t format : formats) {
      // The name has no extension, so it gives the loader no hint of the format, and each round
      // overwrites the file of the last.
      const std::string path = Path("scan");
      // WriteScanFile returns the reason of a failure, so an empty result means that the file was
      // written.
      ASSERT_FALSE(WriteScanFile(s, format, path));
      const auto loaded = LoadGlassImage(path, Fixed{});
      ASSERT_TRUE(loaded) << loaded.error();
      const GlassImage& image = *loaded.value();
      ASSERT_EQ(image.Width(), e.width);
      ASSERT_EQ(image.Height(), e.height);
      // Both formats store whole pixels per metre, hence the tolerance: 40 dpi is 1574.8 a metre,
      // stored as 1575 and read back as 40.005.
      EXPECT_NEAR(image.DpiX().ToDouble(), 60, 0.01);
      EXPECT_NEAR(image.DpiY().ToDouble(), 40, 0.01);
      for (int32_t y = 0; y < e.height; ++y) {
        for (int32_t x = 0; x < e.width; ++x) {
          // The centre of pixel (x, y) at the image's own resolution.
          const int64_t px = (2 * x + 1) * (int64_t{65536} / 120);
          // Positions are in 1/65536 inch, and an odd number of half pixels lands on a centre. The
          // division truncates 819.2 to 819, so row 1 is read at 2457, well inside its span of
          // 1638.4 to 3276.8.
          const int64_t py = (2 * y + 1) * (int64_t{65536} / 80);
          ASSERT_EQ(image.At(px, py), Widened(s, e, x, y))
              << k.bits << " bits, format " << format << " at " << x << ", " << y;
        }
      }
    }
  }
}

// Reads the file with libtiff itself and compares raw rows, so the packing of bits and samples is
// checked without any colour conversion.
TEST_F(Writers, TiffHoldsTheDeliveredRows) {
  for (const Kind& k : kKinds) {
    const ScanSetup s = MakeScan(k);
    const ExpectedImage e = ExpectedScan(s);
    const std::string path = Path("scan.tif");
    ASSERT_FALSE(WriteScanFile(s, twain::TWFF_TIFF, path));
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 0;
    uint16_t samples = 0;
    uint16_t photometric = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    EXPECT_EQ(width, static_cast<uint32_t>(e.width));
    EXPECT_EQ(height, static_cast<uint32_t>(e.height));
    EXPECT_EQ(bits * samples, k.bits);
    // Black and white must be min-is-black too, which agrees with a set bit being white in the
    // expected rows.
    EXPECT_EQ(photometric, k.pixelType == twain::TWPT_RGB       ? PHOTOMETRIC_RGB
                           : k.pixelType == twain::TWPT_PALETTE ? PHOTOMETRIC_PALETTE
                                                                : PHOTOMETRIC_MINISBLACK);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tiff)));
    // Equal lengths are required before the loop, since std::equal takes the length from `row`
    // alone and would otherwise run past the expected row.
    ASSERT_EQ(row.size(), e.rowBytes);
    for (uint32_t y = 0; y < height; ++y) {
      ASSERT_EQ(TIFFReadScanline(tiff, row.data(), y, 0), 1);
      ASSERT_TRUE(std::equal(row.begin(), row.end(), e.Row(static_cast<int32_t>(y))))
          << k.bits << " bits, row " << y;
    }
    TIFFClose(tiff);
  }
}

// JPEG is lossy, so the test bounds the mean error of a sample instead of comparing pixels
// exactly.
TEST_F(Writers, JpegIsCloseToTheScan) {
  for (const Kind& k : kKinds) {
    const ScanSetup s = MakeScan(k);
    const ExpectedImage e = ExpectedScan(s);
    const std::string path = Path("scan.jpg");
    ASSERT_FALSE(WriteScanFile(s, twain::TWFF_JFIF, path));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    // The error manager has to be in place before the decompressor is created, because creation
    // already reports its errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Must come after the header is read, which sets the default, and before decompression starts.
    // Asking for RGB makes gray files arrive as three equal samples, so one comparison serves
    // every kind.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    EXPECT_EQ(info.output_width, static_cast<JDIMENSION>(e.width));
    EXPECT_EQ(info.output_height, static_cast<JDIMENSION>(e.height));
    EXPECT_EQ(info.X_density, 60);
    std::vector<uint8_t> row(info.output_width * 3);
    int64_t total = 0;
    for (int32_t y = 0; y < e.height; ++y) {
      JSAMPROW rows[] = {row.data()};
      jpeg_read_scanlines(&info, rows, 1);
      for (int32_t x = 0; x < e.width; ++x) {
        const Rgb16 want = Widened(s, e, x, y);
        // The high byte of the widened colour is the 8-bit value again, as 257 * v >> 8 is v. The
        // subtraction is done in int, so a negative difference does not wrap.
        total += std::abs(row[3 * x] - (want.r >> 8)) + std::abs(row[3 * x + 1] - (want.g >> 8)) +
                 std::abs(row[3 * x + 2] - (want.b >> 8));
      }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    // Differences of 3, 0 and 6 in one pixel would average 3; the limit is 12 on a scale of 255.
    EXPECT_LT(static_cast<double>(total) / (3.0 * e.width * e.height), 12.0) << k.bits << " bits";
  }
}

TEST_F(Writers, FormatsAndFailures) {
  const ScanSetup s = MakeScan(kKinds[3]);
  EXPECT_TRUE(WriteScanFile(s, twain::TWFF_PICT, Path("scan.pict")));
  // A success would turn into the empty string here and fail the comparison.
  EXPECT_EQ(WriteScanFile(s, twain::TWFF_BMP, Path("no/such/dir.bmp")).value_or(""),
            "cannot create " + Path("no/such/dir.bmp"));
  ScanSetup bad = s;
  // A depth of 32 does not fit the RGB scan; the refusal must also leave no file behind.
  bad.bitsPerPixel = 32;
  EXPECT_TRUE(WriteScanFile(bad, twain::TWFF_PNG, Path("bad.png")));
  EXPECT_FALSE(std::filesystem::exists(Path("bad.png")));
}

// A full disk: the bytes the library buffered fail only when the file is
// closed, and the transfer must not report a file it did not write.
TEST_F(Writers, AFullDiskIsAWriteFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const ScanSetup s = MakeScan(kKinds[1]);
  for (const uint16_t format : {twain::TWFF_BMP, twain::TWFF_PNG, twain::TWFF_JFIF}) {
    // Success is replaced by "written", so a writer that misses the error fails the test with a
    // readable text.
    EXPECT_EQ(WriteScanFile(s, format, "/dev/full").value_or("written"), "cannot write /dev/full")
        << "format " << format;
  }
  // libtiff writes its header at once, and fails there.
  EXPECT_TRUE(WriteScanFile(s, twain::TWFF_TIFF, "/dev/full"));
}

}  // namespace
}  // namespace vscan
