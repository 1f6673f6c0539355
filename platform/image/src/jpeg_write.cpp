/*
 * Compresses a bitmap through libjpeg into a JPEG in memory. EncodeJpeg sets up the error handling
 * and owns all resources, while Encode runs the compression, taking each row as 8-bit samples from
 * EightBitRow. On an error OnError keeps the message and jumps back into Encode, which returns
 * false, so that EncodeJpeg can release compressor and buffer before it throws.
 */
#include <csetjmp>
#include <cstddef>
#include <cstdio>
// jpeglib.h needs the standard definitions before it.
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "image/image_error.h"
#include "image_encoders.h"
#include "save_rows.h"

namespace kvimage {
namespace {

constexpr int kQuality = 92;

// libjpeg ends a failed call by a long jump; the function that sets the jump
// target holds no object with a destructor.
struct TJpegWriter {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump{};
  char error[JMSG_LENGTH_MAX + 8] = "";
  // Allocated by libjpeg with malloc, hence the std::free in EncodeJpeg.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

void OnError(j_common_ptr cinfo) {
  auto* writer = reinterpret_cast<TJpegWriter*>(cinfo->client_data);
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  std::snprintf(writer->error, sizeof writer->error, "JPEG: %s", message);
  std::longjmp(writer->jump, 1);
}

// The JFIF field has 16 bits and no room for zero: 0 becomes 1 and 70000 becomes 65535.
UINT16 Density(int32_t dpi) { return static_cast<UINT16>(std::clamp(dpi, 1, 65535)); }

// The row vector comes from the caller, whose frame the jump does not cross.
bool Encode(TJpegWriter& w, const TKVBitmap& bitmap, TResolution dpi, std::vector<uint8_t>& row) {
  if (setjmp(w.jump)) return false;
  jpeg_create_compress(&w.cinfo);
  jpeg_mem_dest(&w.cinfo, &w.buffer, &w.size);
  const bool grey = SampleLayoutOf(bitmap.PixelFormat()).samples == 1;
  w.cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
  w.cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
  w.cinfo.input_components = grey ? 1 : 3;
  w.cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; quality and density come after,
  // or they would be overwritten.
  jpeg_set_defaults(&w.cinfo);
  jpeg_set_quality(&w.cinfo, kQuality, TRUE);
  w.cinfo.write_JFIF_header = TRUE;
  w.cinfo.density_unit = 1;  // dots per inch
  w.cinfo.X_density = Density(dpi.x);
  w.cinfo.Y_density = Density(dpi.y);
  jpeg_start_compress(&w.cinfo, TRUE);
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    EightBitRow(bitmap, y, row);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&w.cinfo, rows, 1);
  }
  jpeg_finish_compress(&w.cinfo);
  return true;
}

}  // namespace

TBytes EncodeJpeg(const TKVBitmap& bitmap, TResolution dpi) {
  auto writer = std::make_unique<TJpegWriter>();
  writer->cinfo.err = jpeg_std_error(&writer->errors);
  writer->errors.error_exit = OnError;
  // Set before jpeg_create_compress, which keeps err and client_data, so that OnError finds the
  // writer even if creation fails.
  writer->cinfo.client_data = writer.get();
  std::vector<uint8_t> row;
  const bool encoded = Encode(*writer, bitmap, dpi, row);
  jpeg_destroy_compress(&writer->cinfo);
  TBytes out;
  // Copied only after success, as finishing is what makes buffer and size final.
  if (encoded) out.assign(writer->buffer, writer->buffer + writer->size);
  std::free(writer->buffer);
  if (!encoded) throw EKVImageError(writer->error);
  return out;
}

}  // namespace kvimage
