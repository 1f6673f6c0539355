#include "sources/kit/image_files.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "twain/protocol/twain_protocol.h"

namespace korvel::source {
namespace {

using namespace twain;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File Open(const std::string& path) { return File(std::fopen(path.c_str(), "wb"), &std::fclose); }

// A row of 8-bit samples for JPEG: 1 bit spread to 0 and 255, 16 bits cut to the high byte.
void EightBitRow(const CollectedImage& image, const uint8_t* row, uint8_t* out) {
  const PageShape& s = image.shape;
  const size_t samples = size_t(s.width) * s.samples;
  for (size_t i = 0; i < samples; ++i) {
    if (s.depth == 1) {
      out[i] = (row[i / 8] >> (7 - i % 8)) & 1 ? 255 : 0;
    } else if (s.depth == 16) {
      uint16_t sample;
      std::memcpy(&sample, row + 2 * i, 2);
      out[i] = static_cast<uint8_t>(sample >> 8);
    } else {
      out[i] = row[i];
    }
  }
}

std::optional<std::string> WriteBmp(const CollectedImage& image, const std::string& path) {
  const std::vector<uint8_t> dib = DibBytes(image);
  const int32_t bits = image.shape.BitsPerPixel();
  const uint32_t colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
  const uint32_t bitsOffset = 14 + 40 + 4 * colours;
  uint8_t header[14] = {'B', 'M'};
  const auto fileSize = static_cast<uint32_t>(14 + dib.size());
  std::memcpy(header + 2, &fileSize, 4);
  std::memcpy(header + 10, &bitsOffset, 4);
  File file = Open(path);
  if (!file) return "cannot create " + path;
  if (std::fwrite(header, 1, sizeof header, file.get()) != sizeof header ||
      std::fwrite(dib.data(), 1, dib.size(), file.get()) != dib.size()) {
    return "cannot write " + path;
  }
  return std::nullopt;
}

std::optional<std::string> WriteTiff(const CollectedImage& image, const std::string& path) {
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "w"), &TIFFClose);
  if (!tif) return "cannot create " + path;
  const PageShape& s = image.shape;
  TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(s.width));
  TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.rows));
  TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(s.depth));
  TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(s.samples));
  TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC,
               s.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  if (image.dpiX > 0 && image.dpiY > 0) {
    TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, static_cast<float>(image.dpiX));
    TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, static_cast<float>(image.dpiY));
  }
  std::vector<uint8_t> row(s.packedBytes);
  for (int32_t y = 0; y < image.rows; ++y) {
    std::memcpy(row.data(), image.Row(y), row.size());
    if (TIFFWriteScanline(tif.get(), row.data(), static_cast<uint32_t>(y), 0) < 0) {
      return "cannot write " + path;
    }
  }
  return std::nullopt;
}

// libpng and libjpeg report errors by a long jump: the functions that set the
// jump point hold no object with a destructor, and say only whether all went well.
bool PngBody(FILE* file, const CollectedImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const PageShape& s = image.shape;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(image.rows),
               s.depth, s.samples == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (image.dpiX > 0 && image.dpiY > 0) {
    png_set_pHYs(png, info, static_cast<png_uint_32>(image.dpiX / 0.0254 + 0.5),
                 static_cast<png_uint_32>(image.dpiY / 0.0254 + 0.5), PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  // PNG keeps 16-bit samples big-endian; the rows hold them in host order.
  if (s.depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  for (int32_t y = 0; y < image.rows; ++y) {
    png_write_row(png, const_cast<png_bytep>(image.Row(y)));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::optional<std::string> WritePng(const CollectedImage& image, const std::string& path) {
  File file = Open(path);
  if (!file) return "cannot create " + path;
  if (!PngBody(file.get(), image)) return "cannot write " + path;
  return std::nullopt;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// `scratch` holds one row of 8-bit samples.
bool JpegBody(FILE* file, const CollectedImage& image, uint8_t* scratch) {
  jpeg_compress_struct jpeg{};
  JpegError error{};
  jpeg.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = &OnJpegError;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&jpeg);
    return false;
  }
  const PageShape& s = image.shape;
  jpeg_create_compress(&jpeg);
  jpeg_stdio_dest(&jpeg, file);
  jpeg.image_width = static_cast<JDIMENSION>(s.width);
  jpeg.image_height = static_cast<JDIMENSION>(image.rows);
  jpeg.input_components = s.samples;
  jpeg.in_color_space = s.samples == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, 90, TRUE);
  if (image.dpiX > 0 && image.dpiY > 0) {
    jpeg.density_unit = 1;
    jpeg.X_density = static_cast<UINT16>(image.dpiX + 0.5);
    jpeg.Y_density = static_cast<UINT16>(image.dpiY + 0.5);
  }
  jpeg_start_compress(&jpeg, TRUE);
  for (int32_t y = 0; y < image.rows; ++y) {
    EightBitRow(image, image.Row(y), scratch);
    JSAMPROW line = scratch;
    jpeg_write_scanlines(&jpeg, &line, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  return true;
}

std::optional<std::string> WriteJpeg(const CollectedImage& image, const std::string& path) {
  File file = Open(path);
  if (!file) return "cannot create " + path;
  std::vector<uint8_t> scratch(size_t(image.shape.width) * image.shape.samples);
  if (!JpegBody(file.get(), image, scratch.data())) return "cannot write " + path;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> WriteImageFile(const CollectedImage& image, uint16_t twff,
                                          const std::string& path) {
  switch (twff) {
    case TWFF_BMP:
      return WriteBmp(image, path);
    case TWFF_TIFF:
      return WriteTiff(image, path);
    case TWFF_PNG:
      return WritePng(image, path);
    case TWFF_JFIF:
      return WriteJpeg(image, path);
    default:
      return "unsupported file format " + std::to_string(twff);
  }
}

}  // namespace korvel::source
