/*
 * Decodes a JPEG file through libjpeg into an 8-bit grey or 24-bit colour bitmap. TJpegReader
 * opens the file and installs the error callbacks; Read then runs ReadHeader, Start and ReadRows
 * in that order, with the size check, colour choice and allocation in between. Each of the three
 * sets its own jump target, because jumping into a function that has returned is undefined. A
 * failed step returns false, which Check turns into an EKVImageError.
 */
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
// jerror.h after jpeglib.h, which it builds on.
#include <jerror.h>

#include <memory>
#include <vector>

#include "file_readers.h"
#include "image/image_error.h"
#include "image/image_limits.h"

namespace kvimage {
namespace {

// libjpeg reports errors through error_exit, which jumps back to the function
// that set the target; those functions hold no objects with destructors.
struct TJpegErrors {
  // Must stay the first member: OnJpegError casts the library's pointer to it back to the whole
  // struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Replaces the library's default, which prints to stderr.
void OnJpegMessage(j_common_ptr) {}

// Image data that ends early is an error: libjpeg would only warn and invent
// the missing rows.
void OnJpegEmit(j_common_ptr info, int level) {
  int code = info->err->msg_code;
  // A negative level is a warning. Other warnings and trace messages are dropped, and decoding
  // goes on.
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) OnJpegError(info);
}

bool ReadHeader(jpeg_decompress_struct& info, TJpegErrors& errors, FILE* file) {
  if (setjmp(errors.jump)) return false;
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  return true;
}

bool Start(jpeg_decompress_struct& info, TJpegErrors& errors, J_COLOR_SPACE out) {
  if (setjmp(errors.jump)) return false;
  info.out_color_space = out;
  jpeg_start_decompress(&info);
  return true;
}

bool ReadRows(jpeg_decompress_struct& info, TJpegErrors& errors, JSAMPROW* rows) {
  if (setjmp(errors.jump)) return false;
  // One call may deliver fewer rows than asked for; the library advances output_scanline, and the
  // next call goes on from there.
  while (info.output_scanline < info.output_height)
    jpeg_read_scanlines(&info, rows + info.output_scanline,
                        info.output_height - info.output_scanline);
  jpeg_finish_decompress(&info);
  return true;
}

struct TFileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

class TJpegReader {
 public:
  explicit TJpegReader(const std::string& path) : fFile(std::fopen(path.c_str(), "rb")) {
    if (!fFile) throw EKVImageError("Cannot open JPEG file \"" + path + "\"");
    // Fills in every default handler, so it has to come before the overrides.
    fInfo.err = jpeg_std_error(&fErrors.manager);
    fErrors.manager.error_exit = OnJpegError;
    fErrors.manager.output_message = OnJpegMessage;
    fErrors.manager.emit_message = OnJpegEmit;
    fErrors.message[0] = 0;
  }
  TJpegReader(const TJpegReader&) = delete;
  TJpegReader& operator=(const TJpegReader&) = delete;
  // Runs before fFile closes the stream that the decompressor reads from.
  ~TJpegReader() { jpeg_destroy_decompress(&fInfo); }

  TFileInfo Read(TKVBitmap& bitmap) {
    Check(ReadHeader(fInfo, fErrors, fFile.get()));
    // Checked on the header alone, before the decoder starts or the bitmap is allocated.
    CheckImagePixels(fInfo.image_width, fInfo.image_height);
    bool grey = fInfo.jpeg_color_space == JCS_GRAYSCALE;
    if (fInfo.jpeg_color_space == JCS_CMYK || fInfo.jpeg_color_space == JCS_YCCK)
      throw EKVImageError("JPEG: CMYK images are not supported");
    TFileInfo image;
    image.bitsPerSample = 8;
    image.samplesPerPixel = fInfo.num_components;
    ReadResolution(image);
    // Blue-first output matches the byte order of kv24RGB, so rows need no conversion. The output
    // size used below is set by this step.
    Check(Start(fInfo, fErrors, grey ? JCS_GRAYSCALE : JCS_EXT_BGR));
    bitmap.AllocateForWriting(int32_t(fInfo.output_width), int32_t(fInfo.output_height),
                              grey ? kv8g : kv24RGB, false);
    std::vector<JSAMPROW> rows(size_t(bitmap.Height()));
    // The pointers lead into the bitmap itself, so libjpeg decodes without a copy in between.
    for (int32_t y = 0; y < bitmap.Height(); ++y) rows[size_t(y)] = bitmap.Scanline(y);
    Check(ReadRows(fInfo, fErrors, rows.data()));
    return image;
  }

 private:
  void Check(bool ok) const {
    if (!ok)
      throw EKVImageError(std::string("JPEG: ") +
                          (fErrors.message[0] ? fErrors.message : "cannot read the file"));
  }

  void ReadResolution(TFileInfo& image) const {
    // Unit 0 gives only the pixel's aspect ratio, not a resolution.
    if (!fInfo.saw_JFIF_marker || fInfo.density_unit == 0) return;
    // Unit 2 is dots per cm: 118 * 2.54 = 299.72, rounded to 300.
    double perInch = fInfo.density_unit == 2 ? 2.54 : 1.0;
    image.dpiX = DpiFromUnits(fInfo.X_density, perInch);
    image.dpiY = DpiFromUnits(fInfo.Y_density, perInch);
  }

  std::unique_ptr<FILE, TFileCloser> fFile;
  TJpegErrors fErrors;
  // Zeroed, so the destructor finds nothing to release if the decompressor was never created.
  jpeg_decompress_struct fInfo{};
};

}  // namespace

TFileInfo ReadJPEG(const std::string& path, TKVBitmap& out) { return TJpegReader(path).Read(out); }

}  // namespace kvimage
