/*
 * Encodes a bitmap as a PNG in memory. EncodePng owns the libpng structures, the output and the
 * row buffer, while Encode makes all the calls that may jump out on an error. libpng hands its
 * output to Append, which reaches the byte vector through the writer's pointer.
 */
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>

#include "image/image_error.h"
#include "image_encoders.h"
#include "save_rows.h"

namespace kvimage {
namespace {

// libpng reports errors by a long jump; the function that sets the jump
// target holds no object with a destructor.
struct TPngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  TBytes* out = nullptr;
  char error[256] = "";
};

void OnError(png_structp png, png_const_charp message) {
  auto* writer = static_cast<TPngWriter*>(png_get_error_ptr(png));
  std::snprintf(writer->error, sizeof writer->error, "PNG: %s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void Append(png_structp png, png_bytep data, size_t length) {
  auto* writer = static_cast<TPngWriter*>(png_get_io_ptr(png));
  writer->out->insert(writer->out->end(), data, data + length);
}

// Without a flush function libpng would use its own, which takes the io pointer for a FILE.
void Flush(png_structp) {}

// There are 0.0254 metres to the inch: 300 dpi gives 11811.02, stored as 11811.
png_uint_32 PixelsPerMetre(int32_t dpi) {
  return static_cast<png_uint_32>(std::lround(dpi / 0.0254));
}

// The row buffer comes from the caller so that a jump out of here skips no destructor.
bool Encode(TPngWriter& w, const TKVBitmap& bitmap, TResolution dpi, std::vector<uint8_t>& row) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  const TSampleLayout layout = SampleLayoutOf(bitmap.PixelFormat());
  png_set_write_fn(w.png, &w, Append, Flush);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(bitmap.Width()),
               static_cast<png_uint_32>(bitmap.Height()), layout.bits,
               layout.samples == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(w.png, w.info, PixelsPerMetre(dpi.x), PixelsPerMetre(dpi.y), PNG_RESOLUTION_METER);
  png_write_info(w.png, w.info);
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    // PNG stores 16-bit samples high byte first, and colours as red, green, blue.
    PackedRow(bitmap, y, TWordOrder::bigEndian, row);
    png_write_row(w.png, row.data());
  }
  png_write_end(w.png, w.info);
  return true;
}

}  // namespace

TBytes EncodePng(const TKVBitmap& bitmap, TResolution dpi) {
  TBytes out;
  TPngWriter writer;
  writer.out = &out;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, OnError, OnWarning);
  if (writer.png != nullptr) writer.info = png_create_info_struct(writer.png);
  if (writer.info == nullptr) {
    png_destroy_write_struct(&writer.png, nullptr);
    throw EKVImageError("PNG: out of memory");
  }
  std::vector<uint8_t> row;
  const bool encoded = Encode(writer, bitmap, dpi, row);
  // The structures are freed on both outcomes, before the exception; the message survives because
  // it lies in the writer itself.
  png_destroy_write_struct(&writer.png, &writer.info);
  if (!encoded) throw EKVImageError(writer.error);
  return out;
}

}  // namespace kvimage
