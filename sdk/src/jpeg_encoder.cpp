/*
 * Compresses a range of a page's rows into a complete JPEG with libjpeg and passes the bytes to a
 * sink. WriteJpegRows sets up a JpegWriter on the heap and Encode drives libjpeg, whose callbacks
 * find the writer again through client_data. Output collects in the writer's buffer and goes to
 * the sink when the buffer is full and once more at the end. A failure is noted in the writer and
 * thrown only after libjpeg's memory is released.
 */
#include <csetjmp>
#include <cstddef>
#include <cstdio>
// jpeglib.h needs the standard definitions before it.
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "image_encoders.h"
#include "korvel/errors.h"
#include "sample_rows.h"

namespace korvel::sdk {
namespace {

constexpr int kQuality = 90;
constexpr size_t kBufferSize = 64 * 1024;

// libjpeg ends a failed call by a long jump: the function that sets its
// target holds no object with a destructor, and the sink's exception waits
// here until libjpeg has returned.
struct JpegWriter {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  jpeg_destination_mgr destination{};
  std::jmp_buf jump{};
  ByteSink* sink = nullptr;
  std::exception_ptr sinkError;
  std::vector<JOCTET> buffer = std::vector<JOCTET>(kBufferSize);
  char error[JMSG_LENGTH_MAX + 8] = "";
};

JpegWriter& Of(j_compress_ptr cinfo) { return *static_cast<JpegWriter*>(cinfo->client_data); }

// libjpeg requires that error_exit does not return. The jump lands in Encode, which then returns
// false; the text goes into the writer first, as this frame is gone after the jump.
void OnError(j_common_ptr cinfo) {
  auto* writer = static_cast<JpegWriter*>(cinfo->client_data);
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  std::snprintf(writer->error, sizeof writer->error, "JPEG: %s", message);
  std::longjmp(writer->jump, 1);
}

// After the first failure further output is dropped, and no exception unwinds through libjpeg's C
// frames.
void Pass(JpegWriter& w, size_t size) {
  if (w.sinkError || size == 0) return;
  try {
    w.sink->Write(w.buffer.data(), size);
  } catch (...) {
    w.sinkError = std::current_exception();
  }
}

void InitDestination(j_compress_ptr cinfo) {
  JpegWriter& w = Of(cinfo);
  w.destination.next_output_byte = w.buffer.data();
  w.destination.free_in_buffer = w.buffer.size();
}

boolean EmptyBuffer(j_compress_ptr cinfo) {
  JpegWriter& w = Of(cinfo);
  // By libjpeg's rule for this callback the whole buffer is due, whatever free_in_buffer says at
  // this moment.
  Pass(w, w.buffer.size());
  InitDestination(cinfo);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  JpegWriter& w = Of(cinfo);
  // Only the used part: with 65000 of the 65536 bytes free, 536 go out.
  Pass(w, w.buffer.size() - w.destination.free_in_buffer);
}

UINT16 Density(double dpi) { return static_cast<UINT16>(std::clamp(std::lround(dpi), 1L, 65535L)); }

bool Encode(JpegWriter& w, const Page& page, int first, int count, std::vector<uint8_t>& row) {
  if (setjmp(w.jump)) return false;
  jpeg_create_compress(&w.cinfo);
  w.destination.init_destination = InitDestination;
  w.destination.empty_output_buffer = EmptyBuffer;
  w.destination.term_destination = TermDestination;
  w.cinfo.dest = &w.destination;
  const bool grey = SamplesOf(page.Layout()) == 1;
  w.cinfo.image_width = static_cast<JDIMENSION>(page.Width());
  // The image is as tall as the range, not the page; Join writes the page's height into the header
  // of a banded JPEG.
  w.cinfo.image_height = static_cast<JDIMENSION>(count);
  w.cinfo.input_components = grey ? 1 : 3;
  w.cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&w.cinfo);
  // TRUE caps the quantisation values at 255, as baseline JPEG requires.
  jpeg_set_quality(&w.cinfo, kQuality, TRUE);
  w.cinfo.write_JFIF_header = TRUE;
  w.cinfo.density_unit = 1;  // dots per inch
  w.cinfo.X_density = Density(page.XResolution());
  w.cinfo.Y_density = Density(page.YResolution());
  jpeg_start_compress(&w.cinfo, TRUE);
  // Rows of 8-bit samples go to the encoder as they are, the others through
  // a row at 8 bits.
  const bool asTheyAre = SampleBitsOf(page.Layout()) == 8;
  for (int y = first; y < first + count && !w.sinkError; ++y) {
    JSAMPROW rows[1];
    if (asTheyAre) {
      // libjpeg only reads the rows it is given.
      rows[0] = const_cast<JSAMPROW>(page.Row(y).data());
    } else {
      EightBitRow(page, y, row);
      rows[0] = row.data();
    }
    jpeg_write_scanlines(&w.cinfo, rows, 1);
  }
  // After a sink failure rows may be missing, and libjpeg treats finishing too early as an error.
  if (!w.sinkError) jpeg_finish_compress(&w.cinfo);
  return true;
}

}  // namespace

void WriteJpegRows(const Page& page, int first, int count, ByteSink& sink) {
  auto writer = std::make_unique<JpegWriter>();
  writer->sink = &sink;
  // The error handler and client_data are set before jpeg_create_compress, which keeps both, so
  // that a failure in that very call already reaches OnError.
  writer->cinfo.err = jpeg_std_error(&writer->errors);
  writer->errors.error_exit = OnError;
  writer->cinfo.client_data = writer.get();
  std::vector<uint8_t> row;
  const bool encoded = Encode(*writer, page, first, count, row);
  jpeg_destroy_compress(&writer->cinfo);
  if (writer->sinkError) std::rethrow_exception(writer->sinkError);
  if (!encoded) throw WriteError(writer->error);
}

}  // namespace korvel::sdk
