// TIFF images read through libtiff's RGBA road, and hand-made TIFF headers
// whose promises the file does not keep.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dib_builder.h"
#include "image/image_error.h"
#include "image/image_file.h"
#include "image_files_fixture.h"

namespace {

// One directory entry whose value fits in its four bytes.
struct TiffEntry {
  uint16_t tag;
  uint16_t type;  // 3 short, 4 long, 7 undefined
  uint32_t value;
};

// A little-endian TIFF: the header, one directory of single-value entries
// with the strip right after it.
std::vector<uint8_t> HandMadeTiff(std::vector<TiffEntry> entries, std::vector<uint8_t> strip) {
  // The strip starts after the 8-byte header, the 2-byte entry count, 12 bytes for each entry and
  // the 4-byte link to the next directory. The + 2 counts the two strip tags pushed below, so the
  // sum has to be taken before they are added. Seven entries give 8 + 2 + 12 * 9 + 4 = 122, and a
  // 10-byte strip then makes the 132 bytes one case expects in its message.
  uint32_t stripOffset = uint32_t(8 + 2 + 12 * (entries.size() + 2) + 4);
  entries.push_back({TIFFTAG_STRIPOFFSETS, 4, stripOffset});
  entries.push_back({TIFFTAG_STRIPBYTECOUNTS, 4, uint32_t(strip.size())});
  // TIFF wants the tags of a directory in ascending order; sorting here lets callers list their
  // entries in whatever order they like.
  std::sort(entries.begin(), entries.end(),
            [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
  std::vector<uint8_t> out = {'I', 'I', 42, 0};
  Put32(out, 8);
  Put16(out, uint16_t(entries.size()));
  for (const TiffEntry& e : entries) {
    Put16(out, e.tag);
    Put16(out, e.type);
    Put32(out, 1);
    // A short takes the first two of the four value bytes and zeros fill the rest, so that the
    // entry keeps the 12 bytes stripOffset counts on.
    if (e.type == 3) {
      Put16(out, uint16_t(e.value));
      Put16(out, 0);
    } else {
      Put32(out, e.value);
    }
  }
  // A zero link ends the chain of directories, and the strip begins right behind it, at
  // stripOffset.
  Put32(out, 0);
  out.insert(out.end(), strip.begin(), strip.end());
  return out;
}

// Rows per strip equals the height, so one strip holds the whole image; samples per pixel is left
// to TIFF's default of one.
std::vector<TiffEntry> GreyEntries(uint32_t width, uint32_t height, uint16_t compression) {
  return {{TIFFTAG_IMAGEWIDTH, 4, width},
          {TIFFTAG_IMAGELENGTH, 4, height},
          {TIFFTAG_BITSPERSAMPLE, 3, 8},
          {TIFFTAG_COMPRESSION, 3, compression},
          {TIFFTAG_PHOTOMETRIC, 3, PHOTOMETRIC_MINISBLACK},
          {TIFFTAG_ROWSPERSTRIP, 4, height}};
}

struct BrokenTiffCase {
  // Becomes the suffix of the test's name, so it must be unique and free of spaces and
  // punctuation.
  const char* name;
  std::vector<TiffEntry> entries;
  std::string message;     // the error begins with it
  size_t stripBytes = 10;  // in the file
};

class BrokenTiffs : public ImageFiles, public testing::WithParamInterface<BrokenTiffCase> {};

TEST_P(BrokenTiffs, NameTheRealCause) {
  // Read as LZW, the bytes 0x80 0x80 begin with the nine-bit code 257, the end mark, so the strip
  // yields no pixels for row 0. For the uncompressed cases only the number of bytes matters.
  std::vector<uint8_t> bytes =
      HandMadeTiff(GetParam().entries, std::vector<uint8_t>(GetParam().stripBytes, 0x80));
  TKVBitmap bmp;
  TIOParams params;
  try {
    LoadImageFile(WriteBytes("broken.tif", bytes), bmp, params);
    FAIL() << "no error";
  } catch (const EKVImageError& e) {
    std::string message = e.what();
    // A search from position 0 backwards can match only at the very start, so this compares a
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(message.rfind(GetParam().message, 0), 0u) << message;
    // libtiff complains about the stray tag while it opens the file; that is not the failure.
    EXPECT_EQ(message.find("Tag 1281"), std::string::npos) << message;
  }
  // A load that throws must not leave a partly built image in the caller's bitmap.
  EXPECT_TRUE(bmp.IsEmpty());
}

std::vector<TiffEntry> With(std::vector<TiffEntry> entries, std::vector<TiffEntry> more) {
  entries.insert(entries.end(), more.begin(), more.end());
  return entries;
}

const TiffEntry kStrayTag{1281, 7, 0};

// Uncompressed, 1000x1000 grey pixels need 1,000,000 bytes. The default strip has 10, less than
// one row, while 5000 bytes hold five full rows, so reading the first row would not reveal the
// shortage.
INSTANTIATE_TEST_SUITE_P(
    Headers, BrokenTiffs,
    testing::Values(
        BrokenTiffCase{"UncompressedRowsBeyondTheFile",
                       With(GreyEntries(1000, 1000, COMPRESSION_NONE), {kStrayTag}),
                       "TIFF file too short: its uncompressed 1000x1000 image needs more than the "
                       "132 bytes of the file"},
        // More than a row, far less than the image: weighed before it is allocated.
        BrokenTiffCase{"UncompressedRowsBeyondTheFileOfSomeRows",
                       With(GreyEntries(1000, 1000, COMPRESSION_NONE), {kStrayTag}),
                       "TIFF file too short: its uncompressed 1000x1000 image needs more than the "
                       "5122 bytes of the file",
                       5000},
        BrokenTiffCase{"CompressedRowsThatCannotBeDecoded",
                       With(GreyEntries(1000, 1000, COMPRESSION_LZW), {kStrayTag}),
                       "Cannot read TIFF row 0: LZWDecode"},
        // Refused before the 15000x15000 image is allocated.
        BrokenTiffCase{"NoWayToRgba",
                       {{TIFFTAG_IMAGEWIDTH, 4, 15000},
                        {TIFFTAG_IMAGELENGTH, 4, 15000},
                        {TIFFTAG_BITSPERSAMPLE, 3, 16},
                        {TIFFTAG_COMPRESSION, 3, COMPRESSION_LZW},
                        {TIFFTAG_PHOTOMETRIC, 3, PHOTOMETRIC_LOGL},
                        kStrayTag},
                       "TIFF image not readable: "}),
    [](const auto& p) { return p.param.name; });

// A colour image stored plane after plane, LZW-compressed, one row per strip.
void WritePlanarTiff(const std::string& path, uint32_t width, uint32_t height) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  std::vector<uint8_t> row(width);
  // Red is the column's low byte, green the row's low byte and blue the row's high byte. Green and
  // blue together tell every row apart: rows 0 and 1024 both have green 0, but blue 0 and 4.
  for (uint16_t plane = 0; plane < 3; ++plane) {
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x)
        row[x] = uint8_t(plane == 0 ? x : plane == 1 ? y : y >> 8);
      ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, plane), 1);
    }
  }
  // Closing writes out the directory, without which the file cannot be loaded.
  TIFFClose(tif);
}

TEST_F(ImageFiles, RgbaRoadKeepsEveryRowInPlaceAcrossItsPieces) {
  // More pixels than one piece of the RGBA road: rows 0 to 1023, then the rest.
  std::string path = PathOf("planar.tif");
  WritePlanarTiff(path, 4096, 1100);
  TKVBitmap bmp;
  TIOParams params;
  LoadImageFile(path, bmp, params);
  ASSERT_EQ(bmp.PixelFormat(), kv24RGB);
  ASSERT_EQ(bmp.Height(), 1100);
  // A piece of 4096 x 1024 pixels leaves 76 rows for the next one. The rows chosen are the image's
  // edges and both sides of that seam, where a wrong offset or a flip within a piece would show.
  for (int32_t y : {0, 1, 1023, 1024, 1025, 1099})
    for (int32_t x : {0, 77, 4095})
      ASSERT_EQ(bmp.Pixel(x, y), (TKVRGB{uint8_t(x), uint8_t(y), uint8_t(y >> 8)}))
          << x << "," << y;
  EXPECT_FALSE(bmp.HasAlphaChannel());
}

// Grey with an alpha sample, which only the RGBA road reads.
void WriteGreyAlphaTiff(const std::string& path, std::vector<uint8_t> samples) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  // The samples alternate grey and alpha, so two of them make a pixel of the single row.
  uint32_t width = uint32_t(samples.size() / 2);
  uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 2);
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  ASSERT_EQ(TIFFWriteScanline(tif, samples.data(), 0, 0), 1);
  TIFFClose(tif);
}

TEST_F(ImageFiles, RgbaRoadKeepsAlphaOnlyWhenSomethingIsTransparent) {
  TKVBitmap bmp;
  TIOParams params;
  // The second pixel, grey 200 with alpha 40, is the transparent one. Colour is compared only at
  // the opaque pixel, where multiplying by alpha would change nothing.
  WriteGreyAlphaTiff(PathOf("a.tif"), {10, 255, 200, 40});
  LoadImageFile(PathOf("a.tif"), bmp, params);
  EXPECT_EQ(bmp.Pixel(0, 0), (TKVRGB{10, 10, 10}));
  ASSERT_TRUE(bmp.HasAlphaChannel());
  EXPECT_EQ(bmp.AlphaScanline(0)[0], 255);
  EXPECT_EQ(bmp.AlphaScanline(0)[1], 40);

  // Now both alphas are 255, so the channel is dropped although the file has the sample. The
  // bitmap is the one loaded before, so its old alpha must go too.
  WriteGreyAlphaTiff(PathOf("b.tif"), {10, 255, 200, 255});
  LoadImageFile(PathOf("b.tif"), bmp, params);
  EXPECT_EQ(bmp.Pixel(1, 0), (TKVRGB{200, 200, 200}));
  EXPECT_FALSE(bmp.HasAlphaChannel());
}

}  // namespace
