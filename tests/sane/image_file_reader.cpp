/*
 * Reads an image file back into the reference layout so that tests can compare its pixels. The
 * format is chosen from the first bytes, not from the file name; a BMP is converted from the bytes
 * already in memory, while the other formats are opened again by path and decoded row by row by
 * their own library. Each of those readers sizes the image from the header first, then fills its
 * rows in order from the top.
 */
#include "image_file_reader.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace korvel::test {
namespace {

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Image ReadTiff(const std::string& path) {
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "r"), &TIFFClose);
  if (!tif) return {};
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  // These two tags may be absent from a TIFF; the defaulted call then supplies the standard's
  // value of 1.
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  Image image =
      SizedImage(static_cast<int32_t>(width), static_cast<int32_t>(height), bits * samples);
  std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif.get())));
  for (uint32_t y = 0; y < height; ++y) {
    EXPECT_GE(TIFFReadScanline(tif.get(), line.data(), y, 0), 0);
    // The library decodes into a buffer of its own scanline size, and only the packed rowBytes go
    // into the image.
    std::memcpy(image.data.data() + size_t{image.rowBytes} * y, line.data(), image.rowBytes);
  }
  return image;
}

Image ReadPng(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return {};
  // The low-level reader keeps the file's own depth and colour type.
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(reader);
  png_init_io(reader, file.get());
  png_read_info(reader, info);
  const int depth = png_get_bit_depth(reader, info);
  const int channels = png_get_channels(reader, info);
  // PNG stores 16-bit samples high byte first, so a little-endian host needs them swapped. The
  // request has to precede the first row read.
  if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(reader);
  Image image =
      SizedImage(static_cast<int32_t>(png_get_image_width(reader, info)),
                 static_cast<int32_t>(png_get_image_height(reader, info)), depth * channels);
  for (int32_t y = 0; y < image.height; ++y) {
    png_read_row(reader, image.data.data() + size_t{image.rowBytes} * y, nullptr);
  }
  png_destroy_read_struct(&reader, &info, nullptr);
  return image;
}

Image ReadJpeg(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return {};
  jpeg_decompress_struct jpeg{};
  jpeg_error_mgr error{};
  jpeg.err = jpeg_std_error(&error);
  jpeg_create_decompress(&jpeg);
  jpeg_stdio_src(&jpeg, file.get());
  jpeg_read_header(&jpeg, TRUE);
  jpeg_start_decompress(&jpeg);
  Image image = SizedImage(static_cast<int32_t>(jpeg.output_width),
                           static_cast<int32_t>(jpeg.output_height), 8 * jpeg.output_components);
  while (jpeg.output_scanline < jpeg.output_height) {
    // jpeg_read_scanlines advances output_scanline, so the target row is worked out afresh on each
    // turn, and the loop ends by itself.
    JSAMPROW row = image.data.data() + size_t{image.rowBytes} * jpeg.output_scanline;
    jpeg_read_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
  return image;
}

}  // namespace

Image ReadImageFile(const std::string& path) {
  const std::vector<uint8_t> bytes = FileBytes(path);
  // A BMP starts with a 14-byte file header, followed by a DIB header of at least 40 bytes here;
  // the DIB begins at offset 14.
  if (bytes.size() >= 14 + 40 && bytes[0] == 'B' && bytes[1] == 'M') {
    return FromDib(bytes.data() + 14, bytes.size() - 14);
  }
  // "II" or "MM", TIFF's marks for little-endian and big-endian files.
  if (bytes.size() >= 4 && (bytes[0] == 'I' || bytes[0] == 'M') && bytes[1] == bytes[0]) {
    return ReadTiff(path);
  }
  if (bytes.size() >= 8 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
    return ReadPng(path);
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return ReadJpeg(path);
  // A file that could not be opened gives no bytes and ends here too. The failure is recorded
  // without stopping the test, so the caller goes on with an empty image.
  ADD_FAILURE() << path << " is no image file";
  return {};
}

}  // namespace korvel::test
