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

template <class T>
T Load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Image Sized(int32_t width, int32_t height, int32_t bits) {
  Image image;
  image.width = width;
  image.height = height;
  image.bitsPerPixel = bits;
  image.rowBytes = (static_cast<uint32_t>(width) * bits + 7) / 8;
  image.data.resize(size_t{image.rowBytes} * height);
  return image;
}

Image ReadTiff(const std::string& path) {
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "r"), &TIFFClose);
  if (!tif) return {};
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  Image image = Sized(static_cast<int32_t>(width), static_cast<int32_t>(height), bits * samples);
  std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif.get())));
  for (uint32_t y = 0; y < height; ++y) {
    EXPECT_GE(TIFFReadScanline(tif.get(), line.data(), y, 0), 0);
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
  if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(reader);
  Image image = Sized(static_cast<int32_t>(png_get_image_width(reader, info)),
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
  Image image = Sized(static_cast<int32_t>(jpeg.output_width),
                      static_cast<int32_t>(jpeg.output_height), 8 * jpeg.output_components);
  while (jpeg.output_scanline < jpeg.output_height) {
    JSAMPROW row = image.data.data() + size_t{image.rowBytes} * jpeg.output_scanline;
    jpeg_read_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
  return image;
}

}  // namespace

Image FromDib(const uint8_t* dib, size_t size) {
  if (size < 40) return {};
  const int32_t width = Load<int32_t>(dib + 4);
  const int32_t height = Load<int32_t>(dib + 8);
  const uint16_t bits = Load<uint16_t>(dib + 14);
  const uint32_t used = Load<uint32_t>(dib + 32);
  const uint32_t colours = bits <= 8 ? (used != 0 ? used : 1u << bits) : 0;
  const uint8_t* table = dib + 40;
  const uint8_t* pixels = table + 4 * colours;
  const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
  EXPECT_LE(40 + 4 * colours + stride * height, size);
  if (40 + 4 * colours + stride * height > size) return {};
  Image image = Sized(width, height, bits);
  const bool invert = bits == 1 && table[0] == 0xFF;
  const size_t sample = bits == 48 ? 2 : 1;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = pixels + stride * size_t(height - 1 - y);
    uint8_t* to = image.data.data() + size_t{image.rowBytes} * y;
    std::memcpy(to, from, image.rowBytes);
    if (invert) {
      for (uint32_t i = 0; i < image.rowBytes; ++i) to[i] = static_cast<uint8_t>(~to[i]);
    }
    if (bits == 24 || bits == 48) {
      for (int32_t x = 0; x < width; ++x) {
        uint8_t* px = to + size_t(x) * 3 * sample;
        for (size_t b = 0; b < sample; ++b) std::swap(px[b], px[2 * sample + b]);
      }
    }
  }
  return image;
}

Image ReadImageFile(const std::string& path) {
  const std::vector<uint8_t> bytes = FileBytes(path);
  if (bytes.size() >= 14 + 40 && bytes[0] == 'B' && bytes[1] == 'M') {
    return FromDib(bytes.data() + 14, bytes.size() - 14);
  }
  if (bytes.size() >= 4 && (bytes[0] == 'I' || bytes[0] == 'M') && bytes[1] == bytes[0]) {
    return ReadTiff(path);
  }
  if (bytes.size() >= 8 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
    return ReadPng(path);
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return ReadJpeg(path);
  ADD_FAILURE() << path << " is no image file";
  return {};
}

}  // namespace korvel::test
