// A temporary folder per test, and image files written through the
// libraries, for the image file tests.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/bitmap.h"

// Gives each test its own folder: SetUp creates it, PathOf and WriteBytes build paths inside it,
// TearDown deletes it with its contents. A derived fixture that overrides TearDown must call this
// one too, or the folder stays behind.
class ImageFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterized tests have names like "Test/Case"; a slash left in would make a nested folder,
    // and removing dir_ would leave its parent behind.
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id keeps test processes running at the same time out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("korvel_image_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string path = PathOf(name);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a caller can read the returned path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  std::filesystem::path dir_;
};

// --- writers through the libraries ---

struct TiffSpec {
  uint32_t width = 2, height = 2;
  uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
  // At 0 no resolution tags are written and unit is ignored.
  float dpi = 0;
  uint16_t unit = RESUNIT_INCH;
  std::vector<uint8_t> rows = {};  // all rows, packed, row after row
  std::vector<uint16_t> map = {};  // palette: red, green, blue runs
};

// The ASSERT macros return from this function only, so a caller carries on after a failure here.
inline void WriteTiff(const std::string& path, const TiffSpec& s) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  if (s.dpi > 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, s.dpi);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, s.dpi);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, s.unit);
  }
  if (!s.map.empty()) {
    // Three runs of equal length: 768 entries give n = 256, with red at 0, green at 256 and blue
    // at 512.
    size_t n = s.map.size() / 3;
    TIFFSetField(tif, TIFFTAG_COLORMAP, s.map.data(), s.map.data() + n, s.map.data() + 2 * n);
  }
  // Rounds up to whole bytes: 10 pixels of one 1-bit sample take (10 + 7) / 8 = 2. The spec's rows
  // must hold height times this many bytes.
  size_t rowBytes = (size_t(s.width) * s.bits * s.samples + 7) / 8;
  std::vector<uint8_t> row(rowBytes);
  for (uint32_t y = 0; y < s.height; ++y) {
    std::memcpy(row.data(), s.rows.data() + y * rowBytes, rowBytes);
    ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
  }
  // Closing writes the directory; until then the file cannot be read back.
  TIFFClose(tif);
}

struct PngLayout {
  uint32_t width = 2, height = 1;
  int bits = 8, colorType = PNG_COLOR_TYPE_GRAY;
  uint32_t pixelsPerMeter = 0;
  std::vector<uint8_t> rows = {};  // big-endian samples as PNG stores them
  std::vector<png_color> palette = {};
  int interlace = PNG_INTERLACE_NONE;
};

inline void WritePng(const std::string& path, const PngLayout& s) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, s.width, s.height, s.bits, s.colorType, s.interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  if (s.pixelsPerMeter)
    png_set_pHYs(png, info, s.pixelsPerMeter, s.pixelsPerMeter, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  // Returns 7 for Adam7 and 1 without interlacing. Each pass is given all the full rows, and
  // libpng picks the pixels that belong to it.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (uint32_t y = 0; y < s.height; ++y)
      png_write_row(png, const_cast<png_bytep>(s.rows.data() + y * rowBytes));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// Writes a 16x8 image of one colour; a grey one takes its level from colour.g alone.
inline void WriteJpeg(const std::string& path, bool grey, uint16_t dpi, TKVRGB colour) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error manager has to be in place before jpeg_create_compress, which may already report
  // through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Chooses settings from in_color_space, so that comes first; it also resets the density, so the
  // dpi is set afterwards.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  c.density_unit = 1;
  c.X_density = c.Y_density = dpi;
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row;
  for (int x = 0; x < 16; ++x) {
    if (grey) {
      row.push_back(colour.g);
    } else {
      row.insert(row.end(), {colour.r, colour.g, colour.b});
    }
  }
  // jpeg_write_scanlines advances next_scanline, which ends the loop; the same row is sent 8
  // times.
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

// Reads a 16-bit sample in the machine's byte order; memcpy lets p have any alignment.
inline uint16_t Word(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
