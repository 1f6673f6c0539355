/*
 * Checks loading image files of four kinds, BMP, TIFF, PNG and JPEG, into a bitmap together with
 * the parameters that describe the file. Each test writes a small file into the fixture's
 * directory, loads it, and compares the bitmap's format and pixels, and often the resolution,
 * depth and colour map in TIOParams. The parameters tell what the file holds, so they can differ
 * from the bitmap, as for a palette image that becomes 24-bit colour. Later tests cover damaged
 * and unknown files, and loading into an image that is already allocated.
 */
#include "image/image_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dib_builder.h"
#include "image/image_error.h"
#include "image_files_fixture.h"

namespace fs = std::filesystem;

namespace {

// --- BMP ---

TEST_F(ImageFiles, BmpRoundTripWithResolution) {
  // The file gives pixels per metre: 11811 * 0.0254 is 299.9994, so the 300 expected below needs
  // rounding, as cutting off the fraction would give 299.
  DibSpec layout{.width = 2, .height = 2, .bitCount = 24, .pelsPerMeter = 11811};
  // The second entry is the top row, and the bytes run blue, green, red. Pixel (0, 0) is therefore
  // 30, 20, 10 read backwards, and (1, 1) comes from 4, 5, 6 in the bottom row.
  layout.rows = {{1, 2, 3, 4, 5, 6}, {30, 20, 10, 60, 50, 40}};
  std::string path = WriteBytes("scan.bmp", BuildBmp(layout));
  TKVBitmap bmp;
  TIOParams params;
  LoadImageFile(path, bmp, params);
  ASSERT_EQ(bmp.PixelFormat(), kv24RGB);
  EXPECT_EQ(bmp.Pixel(0, 0), (TKVRGB{10, 20, 30}));
  EXPECT_EQ(bmp.Pixel(1, 1), (TKVRGB{6, 5, 4}));
  EXPECT_EQ(params.Width(), 2);
  EXPECT_EQ(params.OriginalHeight(), 2);
  EXPECT_EQ(params.DpiX(), 300);
  EXPECT_EQ(params.DpiY(), 300);
  EXPECT_EQ(params.BitsPerSample(), 8);
  EXPECT_EQ(params.SamplesPerPixel(), 3);
  EXPECT_EQ(params.Filename(), path);
  EXPECT_EQ(params.ColorMapCount(), 0);
}

TEST_F(ImageFiles, BmpGreyRampStaysGreyAndPaletteGivesAColourMap) {
  DibSpec grey{.width = 2, .height = 1, .bitCount = 8};
  // Each entry has equal red, green and blue that match its index, so the indices can serve as
  // grey values directly. clrUsed stays 0, which for 8 bits means the full table of 256 entries.
  for (uint32_t i = 0; i < 256; ++i) grey.table.push_back(i * 0x010101);
  grey.rows = {{7, 200}};
  TKVBitmap bmp;
  TIOParams params;
  LoadImageFile(WriteBytes("grey.bmp", BuildBmp(grey)), bmp, params);
  ASSERT_EQ(bmp.PixelFormat(), kv8g);
  EXPECT_EQ(bmp.Scanline(0)[1], 200);
  EXPECT_EQ(params.ColorMapCount(), 0);
  EXPECT_EQ(params.DpiX(), DefaultDpi());  // no resolution in the file: kept

  // Loaded into the same bitmap and parameters, so the results of the grey file must be replaced,
  // the pixel format included.
  DibSpec palette{.width = 2,
                  .height = 1,
                  .bitCount = 8,
                  .clrUsed = 2,
                  .table = {0xFF0000, 0x00FF00},
                  .rows = {{1, 0}}};
  LoadImageFile(WriteBytes("palette.bmp", BuildBmp(palette)), bmp, params);
  ASSERT_EQ(bmp.PixelFormat(), kv24RGB);
  EXPECT_EQ(bmp.Pixel(0, 0), (TKVRGB{0, 255, 0}));
  // The parameters still describe the palette file, with 8 bits, one sample and two colours,
  // although the bitmap now holds three samples per pixel.
  EXPECT_EQ(params.ColorMapCount(), 2);
  EXPECT_EQ(params.BitsPerSample(), 8);
  EXPECT_EQ(params.SamplesPerPixel(), 1);
}

TEST_F(ImageFiles, BmpWhosePixelOffsetLiesIsRefused) {
  DibSpec layout{.width = 2, .height = 2, .bitCount = 24};
  layout.rows.assign(2, std::vector<uint8_t>(6, 1));
  std::vector<uint8_t> bytes = BuildBmp(layout);
  // Two rows of 6 bytes are padded to 8 each and need 16 bytes. An offset of size minus 4 leaves
  // 4.
  uint32_t offset = uint32_t(bytes.size()) - 4;  // leaves too few bytes for the rows
  std::memcpy(bytes.data() + 10, &offset, 4);
  TKVBitmap bmp;
  TIOParams params;
  EXPECT_THROW(LoadImageFile(WriteBytes("bad.bmp", bytes), bmp, params), EKVImageError);
  // The bitmap was never allocated and must stay empty, so the check has to come before the image
  // is touched.
  EXPECT_TRUE(bmp.IsEmpty());
}

// --- TIFF ---

struct TiffCase {
  // The check function looks at whatever matters for its layout: raw bytes, 16-bit words or
  // colours.
  const char* name;
  TiffSpec layout;
  TKVPixelFormat format;
  std::function<void(const TKVBitmap&)> check;
};

// The fixture already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class TiffFiles : public ImageFiles, public testing::WithParamInterface<TiffCase> {};

TEST_P(TiffFiles, LoadInTheirDepth) {
  std::string path = PathOf("image.tif");
  WriteTiff(path, GetParam().layout);
  TKVBitmap bmp;
  TIOParams params;
  LoadImageFile(path, bmp, params);
  ASSERT_EQ(bmp.PixelFormat(), GetParam().format);
  EXPECT_EQ(bmp.Width(), int32_t(GetParam().layout.width));
  EXPECT_EQ(bmp.Height(), int32_t(GetParam().layout.height));
  // Depth and sample count are compared with what was written, not with the bitmap: the 4-bit
  // palette case expects 4 and 1 here, though its bitmap is 24-bit colour.
  EXPECT_EQ(params.BitsPerSample(), GetParam().layout.bits);
  EXPECT_EQ(params.SamplesPerPixel(), GetParam().layout.samples);
  GetParam().check(bmp);
}

// Lays the words out in the machine's byte order, the way 16-bit samples lie in memory.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> out(words.size() * 2);
  std::memcpy(out.data(), std::data(words), out.size());
  return out;
}

// In BilevelMinIsWhite a 0 bit means white, so 0x0F must be inverted to 0xF0 to suit the bitmap,
// where 1 is white. The 16-bit cases must keep their full words. In Rgb16 the blue word lies at
// byte 4, after red and green. The single byte 0x0F of Palette4 holds two pixels, entries 0 and
// 15, the first and last of the map.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffFiles,
    testing::Values(TiffCase{"BilevelMinIsBlack",
                             {.width = 10, .height = 1, .bits = 1, .rows = {0x80, 0x40}},
                             kv1g,
                             [](const TKVBitmap& b) {
                               EXPECT_EQ(b.Scanline(0)[0], 0x80);
                               // The row is 10 pixels wide, so only the top two bits of the second
                               // byte are compared.
                               EXPECT_EQ(b.Scanline(0)[1] & 0xC0, 0x40);
                             }},
                    TiffCase{"BilevelMinIsWhite",
                             {.width = 8,
                              .height = 1,
                              .bits = 1,
                              .photometric = PHOTOMETRIC_MINISWHITE,
                              .rows = {0x0F}},
                             kv1g,
                             [](const TKVBitmap& b) { EXPECT_EQ(b.Scanline(0)[0], 0xF0); }},
                    TiffCase{"Grey8",
                             {.rows = {1, 2, 3, 250}},
                             kv8g,
                             [](const TKVBitmap& b) { EXPECT_EQ(b.Scanline(1)[1], 250); }},
                    TiffCase{
                        "Grey16",
                        {.bits = 16, .rows = Words({1, 2, 3, 0xBEEF})},
                        kv16g,
                        [](const TKVBitmap& b) { EXPECT_EQ(Word(b.Scanline(1) + 2), 0xBEEF); }},
                    TiffCase{"Rgb8",
                             {.width = 1,
                              .height = 1,
                              .samples = 3,
                              .photometric = PHOTOMETRIC_RGB,
                              .rows = {10, 20, 30}},
                             kv24RGB,
                             [](const TKVBitmap& b) {
                               EXPECT_EQ(b.Pixel(0, 0), (TKVRGB{10, 20, 30}));
                             }},
                    TiffCase{"Rgb16",
                             {.width = 1,
                              .height = 1,
                              .bits = 16,
                              .samples = 3,
                              .photometric = PHOTOMETRIC_RGB,
                              .rows = Words({0x1111, 0x2222, 0xF00D})},
                             kv48RGB,
                             [](const TKVBitmap& b) {
                               EXPECT_EQ(Word(b.Scanline(0)), 0x1111);
                               EXPECT_EQ(Word(b.Scanline(0) + 4), 0xF00D);
                             }},
                    TiffCase{"Palette4",
                             {.width = 2,
                              .height = 1,
                              .bits = 4,
                              .photometric = PHOTOMETRIC_PALETTE,
                              .rows = {0x0F},
                              .map =
                                  [] {
                                    // A 4-bit map has 16 entries, stored as all the reds, then the
                                    // greens, then the blues, which makes 48 values.
                                    std::vector<uint16_t> m(48, 0);
                                    m[15] = 0xFFFF;      // red of entry 15
                                    m[16 + 0] = 0x8000;  // green of entry 0
                                    return m;
                                  }()},
                             kv24RGB,
                             [](const TKVBitmap& b) {
                               // Map values have 16 bits and are reduced to their high byte, so
                               // green 0x8000 becomes 0x80.
                               EXPECT_EQ(b.Pixel(0, 0), (TKVRGB{0, 0x80, 0}));
                               EXPECT_EQ(b.Pixel(1, 0), (TKVRGB{255, 0, 0}));
                             }}),
    [](const auto& p) { return p.param.name; });

TEST_F(ImageFiles, TiffResolutionAndContentOverName) {
  // File transfers always use a ".bmp" name, whatever the source wrote.
  std::string path = PathOf("transfer.bmp");
  // The resolution is given per centimetre: 118.11 * 2.54 is 299.9994 per inch, which rounds to
  // 300.
  WriteTiff(path, {.dpi = 118.11f, .unit = RESUNIT_CENTIMETER, .rows = {0, 0, 0, 0}});
  TKVBitmap bmp;
  TIOParams params;
  LoadImageFile(path, bmp, params);
  // The contents decide the format, so a TIFF file under a BMP name is still found to be TIFF.
  EXPECT_EQ(FindFileFormat(path), kvffTIFF);
  EXPECT_EQ(params.DpiX(), 300);
  EXPECT_EQ(params.DpiY(), 300);
}

TEST_F(ImageFiles, TruncatedTiffRaisesTheLibrarysError) {
  std::string path = PathOf("cut.tif");
  WriteTiff(path, {.width = 64, .height = 64, .rows = std::vector<uint8_t>(64 * 64, 7)});
  // Keeps the signature at the start but cuts the file off soon after, so the failure has to come
  // from reading the TIFF and not from an unknown format.
  fs::resize_file(path, 40);
  TKVBitmap bmp;
  TIOParams params;
  EXPECT_THROW(LoadImageFile(path, bmp, params), EKVImageError);
}

// --- PNG ---

struct PngCase {
  // The same shape as the TIFF cases: what to write, the format expected and a check of the
  // pixels.
  const char* name;
  PngLayout layout;
  TKVPixelFormat format;
  std::function<void(const TKVBitmap&)> check;
};

class PngFiles : public ImageFiles, public testing::WithParamInterface<PngCase> {};

TEST_P(PngFiles, LoadInTheirDepth) {
  std::string path = PathOf("image.png");
  WritePng(path, GetParam().layout);
  TKVBitmap bmp;
  TIOParams params;
  LoadImageFile(path, bmp, params);
  ASSERT_EQ(bmp.PixelFormat(), GetParam().format);
  EXPECT_EQ(bmp.Width(), int32_t(GetParam().layout.width));
  // This is the depth stored in the file, so the 4-bit grey case expects 4 although its bitmap
  // holds 8 bits per pixel.
  EXPECT_EQ(params.BitsPerSample(), GetParam().layout.bits);
  GetParam().check(bmp);
}

// Rows are given as the bytes stored in the file. PNG keeps 16-bit samples high byte first, so
// 0xBE, 0xEF must come out as the native word 0xBEEF. Samples below 8 bits are packed from the
// high end of the byte. The formats with alpha must give up that channel to the bitmap's separate
// alpha plane and leave the colour or grey samples in the usual layout.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PngFiles,
    testing::Values(PngCase{"Bilevel",
                            {.width = 10, .bits = 1, .rows = {0x81, 0x40}},
                            kv1g,
                            [](const TKVBitmap& b) {
                              EXPECT_EQ(b.Scanline(0)[0], 0x81);
                              EXPECT_EQ(b.Scanline(0)[1] & 0xC0, 0x40);
                            }},
                    PngCase{"Grey4",
                            {.bits = 4, .rows = {0xF0}},
                            kv8g,
                            [](const TKVBitmap& b) {
                              // A 4-bit grey is stretched to the full range: 15 becomes 255, not
                              // 15 or 240.
                              EXPECT_EQ(b.Scanline(0)[0], 255);
                              EXPECT_EQ(b.Scanline(0)[1], 0);
                            }},
                    PngCase{"Grey16",
                            {.bits = 16, .rows = {0xBE, 0xEF, 0x00, 0x01}},
                            kv16g,
                            [](const TKVBitmap& b) {
                              EXPECT_EQ(Word(b.Scanline(0)), 0xBEEF);
                              // A small value shows the byte order plainly: with its bytes the
                              // wrong way round, 1 would read as 256.
                              EXPECT_EQ(Word(b.Scanline(0) + 2), 1);
                            }},
                    PngCase{"Rgb8",
                            {.width = 1, .colorType = PNG_COLOR_TYPE_RGB, .rows = {10, 20, 30}},
                            kv24RGB,
                            [](const TKVBitmap& b) {
                              EXPECT_EQ(b.Pixel(0, 0), (TKVRGB{10, 20, 30}));
                            }},
                    PngCase{"Rgb16",
                            {.width = 1,
                             .bits = 16,
                             .colorType = PNG_COLOR_TYPE_RGB,
                             .rows = {0x11, 0x22, 0x33, 0x44, 0xF0, 0x0D}},
                            kv48RGB,
                            [](const TKVBitmap& b) {
                              EXPECT_EQ(Word(b.Scanline(0)), 0x1122);
                              EXPECT_EQ(Word(b.Scanline(0) + 4), 0xF00D);
                            }},
                    PngCase{
                        "RgbaKeepsAlpha",
                        {.width = 1, .colorType = PNG_COLOR_TYPE_RGBA, .rows = {10, 20, 30, 77}},
                        kv24RGB,
                        [](const TKVBitmap& b) {
                          EXPECT_EQ(b.Pixel(0, 0), (TKVRGB{10, 20, 30}));
                          ASSERT_TRUE(b.HasAlphaChannel());
                          EXPECT_EQ(b.AlphaScanline(0)[0], 77);
                        }},
                    PngCase{"GreyAlpha16",
                            {.width = 1,
                             .bits = 16,
                             .colorType = PNG_COLOR_TYPE_GRAY_ALPHA,
                             .rows = {0x12, 0x34, 0x80, 0x00}},
                            kv16g,
                            [](const TKVBitmap& b) {
                              EXPECT_EQ(Word(b.Scanline(0)), 0x1234);
                              // The alpha plane has one byte per pixel, so a 16-bit alpha of
                              // 0x8000 is reduced to 0x80 while the grey keeps its 16 bits.
                              EXPECT_EQ(b.AlphaScanline(0)[0], 0x80);
                            }},
                    PngCase{"Palette",
                            {.bits = 2,
                             .colorType = PNG_COLOR_TYPE_PALETTE,
                             .rows = {0x40},
                             .palette = {{1, 2, 3}, {200, 100, 50}}},
                            kv24RGB,
                            [](const TKVBitmap& b) {
                              // The byte 0x40 starts with the bit pairs 01 and 00, so the first
                              // pixel takes entry 1 and the second entry 0.
                              EXPECT_EQ(b.Pixel(0, 0), (TKVRGB{200, 100, 50}));
                              EXPECT_EQ(b.Pixel(1, 0), (TKVRGB{1, 2, 3}));
                              // The file carries no transparency, so no alpha plane may appear.
                              EXPECT_FALSE(b.HasAlphaChannel());
                            }}),
    [](const auto& p) { return p.param.name; });

TEST_F(ImageFiles, PngResolutionAndColourMap) {
  std::string path = PathOf("p.png");
  // At 5906 pixels per metre, 5906 * 0.0254 is 150.01, which is given as 150.
  WritePng(path, {.bits = 8,
                  .colorType = PNG_COLOR_TYPE_PALETTE,
                  .pixelsPerMeter = 5906,
                  .rows = {0, 1},
                  .palette = {{1, 2, 3}, {4, 5, 6}}});
  TKVBitmap bmp;
  TIOParams params;
  LoadImageFile(path, bmp, params);
  EXPECT_EQ(params.DpiX(), 150);
  EXPECT_EQ(params.ColorMapCount(), 2);
  EXPECT_EQ(params.ColorMap()[1], (TKVRGB{4, 5, 6}));
}

TEST_F(ImageFiles, DamagedPngRaisesAndLeavesTheImage) {
  std::string path = PathOf("cut.png");
  WritePng(path, {.width = 32, .height = 32, .rows = std::vector<uint8_t>(32 * 32, 9)});
  // Twenty bytes are more than the 12-byte closing chunk, so the damage reaches the chunk before
  // it. Most of the file is intact, and the error comes late in the reading.
  fs::resize_file(path, fs::file_size(path) - 20);
  TKVBitmap bmp;
  // A known 1 by 1 image, to show that rows decoded before the error did not end up in the
  // caller's bitmap.
  bmp.Allocate(1, 1, kv8g, 5);
  TIOParams params;
  try {
    LoadImageFile(path, bmp, params);
    // Reached only when nothing was thrown. It ends the test there, before the later checks could
    // mislead.
    FAIL() << "no error";
  } catch (const EKVImageError& e) {
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix without fixing the library's wording after it.
    EXPECT_EQ(std::string(e.what()).rfind("PNG: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(bmp.Width(), 1);
  EXPECT_EQ(bmp.Scanline(0)[0], 5);
  // The parameters, too, are set only when the load succeeds.
  EXPECT_EQ(params.Filename(), "");
}

// Each pass of an interlaced image with transparency adds its pixels to the
// rows the earlier passes left: the image is the one stored without interlace.
TEST_F(ImageFiles, InterlacedPngWithAlphaGivesThePixelsOfTheFlatOne) {
  struct Layout {
    const char* name;
    int bits;
    int colorType;
    int samples;
  };
  for (const Layout& l : {Layout{"rgba8", 8, PNG_COLOR_TYPE_RGBA, 4},
                          Layout{"grey-alpha16", 16, PNG_COLOR_TYPE_GRAY_ALPHA, 2},
                          Layout{"rgb8", 8, PNG_COLOR_TYPE_RGB, 3}}) {
    // Neither 11 nor 9 is a multiple of 8, the block size of the interlace pattern, so the passes
    // also meet partial blocks at the right and bottom edges.
    PngLayout layout{.width = 11, .height = 9, .bits = l.bits, .colorType = l.colorType};
    // Samples times bits over 8 is the size of a pixel: 4 bytes for both layouts with alpha and 3
    // for plain colour, giving 396 or 297 bytes.
    const size_t bytes = size_t{layout.width} * layout.height * size_t(l.samples * l.bits / 8);
    for (size_t i = 0; i < bytes; ++i) layout.rows.push_back(uint8_t(i * 37 + i / 5));
    const std::string flat = PathOf("flat.png"), interlaced = PathOf("interlaced.png");
    WritePng(flat, layout);
    // Only the interlace setting changes between the two files, so a difference after loading
    // comes from the way the passes are put together.
    layout.interlace = PNG_INTERLACE_ADAM7;
    WritePng(interlaced, layout);
    TKVBitmap expected, image;
    TIOParams params;
    LoadImageFile(flat, expected, params);
    LoadImageFile(interlaced, image, params);
    ASSERT_EQ(image.PixelFormat(), expected.PixelFormat()) << l.name;
    ASSERT_EQ(image.HasAlphaChannel(), expected.HasAlphaChannel()) << l.name;
    for (int32_t y = 0; y < image.Height(); ++y) {
      // Compares whole rows, padding included: 11 pixels of 3 bytes are 33, padded to 36, so the
      // last 3 bytes must agree as well.
      ASSERT_EQ(std::memcmp(image.Scanline(y), expected.Scanline(y), image.RowLen()), 0)
          << l.name << ", row " << y;
      if (image.HasAlphaChannel()) {
        // An alpha row is compared for one byte per pixel, hence the width and not a row length.
        ASSERT_EQ(std::memcmp(image.AlphaScanline(y), expected.AlphaScanline(y), image.Width()), 0)
            << l.name << ", alpha row " << y;
      }
    }
  }
}

// --- JPEG ---

TEST_F(ImageFiles, JpegColourAndGrey) {
  std::string colour = PathOf("c.jpg"), grey = PathOf("g.jpg");
  WriteJpeg(colour, false, 200, {200, 60, 30});
  WriteJpeg(grey, true, 72, {0, 128, 0});
  TKVBitmap bmp;
  TIOParams params;
  LoadImageFile(colour, bmp, params);
  ASSERT_EQ(bmp.PixelFormat(), kv24RGB);
  EXPECT_EQ(bmp.Width(), 16);
  EXPECT_EQ(bmp.Height(), 8);
  // The compression loses detail, so the colours are compared within a margin, at a pixel inside
  // the image.
  TKVRGB p = bmp.Pixel(5, 5);
  EXPECT_NEAR(p.r, 200, 6);
  EXPECT_NEAR(p.g, 60, 6);
  EXPECT_NEAR(p.b, 30, 6);
  EXPECT_EQ(params.DpiX(), 200);
  EXPECT_EQ(params.SamplesPerPixel(), 3);

  // The bitmap still holds the colour image here and must change to 8-bit grey with one sample,
  // and the resolution must become that of the second file.
  LoadImageFile(grey, bmp, params);
  ASSERT_EQ(bmp.PixelFormat(), kv8g);
  EXPECT_NEAR(bmp.Scanline(3)[3], 128, 3);
  EXPECT_EQ(params.DpiY(), 72);
  EXPECT_EQ(params.SamplesPerPixel(), 1);
}

TEST_F(ImageFiles, JpegWithoutImageDataRaises) {
  // A start-of-image marker followed by the start of an application segment that breaks off inside
  // its length field.
  std::string path = WriteBytes("cut.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00});
  TKVBitmap bmp;
  TIOParams params;
  EXPECT_THROW(LoadImageFile(path, bmp, params), EKVImageError);
}

// --- detection and failures ---

TEST_F(ImageFiles, UnknownAndMissingFiles) {
  // Plain text under a PNG name, so a reader that trusted the extension would go wrong here.
  std::string text = WriteBytes("notes.png", {'h', 'e', 'l', 'l', 'o'});
  TKVBitmap bmp;
  TIOParams params;
  EXPECT_EQ(FindFileFormat(text), kvffUnknown);
  EXPECT_THROW(LoadImageFile(text, bmp, params), EKVImageError);
  // Asking for the format of a file that does not exist answers "unknown" and does not throw; only
  // loading it raises an error.
  EXPECT_EQ(FindFileFormat(PathOf("none.bmp")), kvffUnknown);
  EXPECT_THROW(LoadImageFile(PathOf("none.bmp"), bmp, params), EKVImageError);
}

// An image that already has the file's size and layout, as a transfer
// allocates it from the source's description, is filled where it lies.
TEST_F(ImageFiles, InPlaceLoadFillsTheImageOfTheFilesLayoutWhereItLies) {
  // 384 bytes, enough for 16 by 8 pixels of three samples. The values wrap at 256 and serve as the
  // pixels of the TIFF, PNG and BMP files.
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 16 * 8 * 3; ++i) rgb.push_back(uint8_t(i * 7));
  WriteTiff(PathOf("i.tif"),
            {.width = 16, .height = 8, .samples = 3, .photometric = PHOTOMETRIC_RGB, .rows = rgb});
  WritePng(PathOf("i.png"),
           {.width = 16, .height = 8, .colorType = PNG_COLOR_TYPE_RGB, .rows = rgb});
  WriteJpeg(PathOf("i.jpg"), false, 200, {200, 60, 30});
  // A row is 48 bytes, a multiple of four, so it needs no padding. The same bytes read bottom-up
  // and blue first give another picture than in the PNG, which does no harm because each file is
  // compared with its own ordinary load.
  DibSpec dib{.width = 16, .height = 8};
  for (int y = 0; y < 8; ++y)
    dib.rows.emplace_back(rgb.begin() + 48 * y, rgb.begin() + 48 * y + 48);
  WriteBytes("i.bmp", BuildBmp(dib));
  for (const char* name : {"i.tif", "i.png", "i.jpg", "i.bmp"}) {
    TKVBitmap expected, image;
    TIOParams params;
    LoadImageFile(PathOf(name), expected, params);
    // Same size and format as the files, with a fill value that would show in any row the load
    // left unwritten.
    image.Allocate(16, 8, kv24RGB, 0x5A);
    const uint8_t* pixels = image.Scanline(0);
    TIOParams inPlace;
    LoadImageFileInPlace(PathOf(name), image, inPlace);
    // Compares the addresses, not the bytes: the first row must still lie where it was, so the
    // image was not allocated again.
    EXPECT_EQ(image.Scanline(0), pixels) << name;
    EXPECT_EQ(inPlace.Width(), 16) << name;
    for (int32_t y = 0; y < 8; ++y) {
      ASSERT_EQ(std::memcmp(image.Scanline(y), expected.Scanline(y), 48), 0) << name << " " << y;
    }
  }
  // Another layout is allocated anew; a damaged file leaves the parameters.
  TKVBitmap grey;
  // The size matches but the format does not, so the existing memory cannot be used and the image
  // has to change to 24-bit colour.
  grey.Allocate(16, 8, kv8g);
  TIOParams params;
  LoadImageFileInPlace(PathOf("i.png"), grey, params);
  EXPECT_EQ(grey.PixelFormat(), kv24RGB);
  fs::resize_file(PathOf("i.png"), fs::file_size(PathOf("i.png")) - 30);
  TIOParams untouched;
  // After the failed load only the parameters are checked. Nothing is asserted about the pixels,
  // so callers should not rely on them from this test.
  EXPECT_THROW(LoadImageFileInPlace(PathOf("i.png"), grey, untouched), EKVImageError);
  EXPECT_EQ(untouched.Width(), 0);
  EXPECT_EQ(untouched.Filename(), "");
}

// Paths may come with Windows separators. Every slash of the path is replaced, including those of
// the directory, and both the loader and the format detection must still find the file.
TEST_F(ImageFiles, BackslashPathsAreRead) {
  DibSpec layout{.width = 1, .height = 1, .bitCount = 24, .rows = {{1, 2, 3}}};
  std::string path = WriteBytes("x.bmp", BuildBmp(layout));
  std::string windows = path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  TKVBitmap bmp;
  TIOParams params;
  LoadImageFile(windows, bmp, params);
  // The stored bytes 1, 2, 3 are blue, green, red, so the pixel reads 3, 2, 1.
  EXPECT_EQ(bmp.Pixel(0, 0), (TKVRGB{3, 2, 1}));
  EXPECT_EQ(FindFileFormat(windows), kvffBMP);
}

}  // namespace
