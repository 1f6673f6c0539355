/*
 * Encodes a page as PNG with libpng, row by row, straight into a sink. WritePng creates libpng's
 * structures, has Encode write header, resolution and rows, and frees the structures before it
 * throws anything. The callbacks leave failures in the PngWriter, which both sides share.
 */
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <exception>
#include <string>
#include <vector>

#include "image_encoders.h"
#include "korvel/errors.h"
#include "sample_rows.h"

namespace korvel::sdk {
namespace {

// libpng reports errors by a long jump: the function that sets its target
// holds no object with a destructor, and the sink's exception waits here
// until libpng has returned.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ByteSink* sink = nullptr;
  std::exception_ptr sinkError;
  std::string error;
};

// The temporary string is destroyed at the end of its statement, before the jump, which would skip
// its destructor.
void OnError(png_structp png, png_const_charp message) {
  static_cast<PngWriter*>(png_get_error_ptr(png))->error = std::string("PNG: ") + message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void Write(png_structp png, png_bytep data, size_t length) {
  auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
  // Once the sink has failed, libpng's further output is dropped.
  if (writer->sinkError) return;
  try {
    writer->sink->Write(data, length);
  } catch (...) {
    writer->sinkError = std::current_exception();
  }
}

// Must be given although it does nothing: without it libpng would flush the writer as if it were a
// FILE.
void Flush(png_structp) {}

// PNG counts pixels per metre: 300 dpi give 300 / 0.0254, rounded to 11811.
png_uint_32 PixelsPerMetre(double dpi) {
  return static_cast<png_uint_32>(std::lround(dpi / 0.0254));
}

bool Encode(PngWriter& w, const Page& page, std::vector<uint8_t>& row) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, &w, Write, Flush);
  // libpng refuses a width or height of 0 here, so an empty page ends as a WriteError.
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(page.Width()),
               static_cast<png_uint_32>(page.Height()), SampleBitsOf(page.Layout()),
               SamplesOf(page.Layout()) == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(w.png, w.info, PixelsPerMetre(page.XResolution()),
               PixelsPerMetre(page.YResolution()), PNG_RESOLUTION_METER);
  png_write_info(w.png, w.info);
  for (int y = 0; y < page.Height() && !w.sinkError; ++y) {
    BigEndianRow(page, y, row);
    png_write_row(w.png, row.data());
  }
  png_write_end(w.png, w.info);
  return true;
}

}  // namespace

void WritePng(const Page& page, ByteSink& sink) {
  PngWriter writer;
  writer.sink = &sink;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, OnError, OnWarning);
  if (writer.png != nullptr) writer.info = png_create_info_struct(writer.png);
  // Also true when the first structure failed, as info is then still null; the destroy call
  // accepts a null structure.
  if (writer.info == nullptr) {
    png_destroy_write_struct(&writer.png, nullptr);
    throw WriteError("PNG: out of memory");
  }
  std::vector<uint8_t> row;
  const bool encoded = Encode(writer, page, row);
  png_destroy_write_struct(&writer.png, &writer.info);
  // The sink's exception goes first: after rows were cut short png_write_end may fail as well, and
  // its message would hide the cause.
  if (writer.sinkError) std::rethrow_exception(writer.sinkError);
  if (!encoded) throw WriteError(writer.error);
}

}  // namespace korvel::sdk
