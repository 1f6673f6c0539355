// The Windows build has no libtiff, libpng or libjpeg: their files are
// refused with a message that says why.
#include "file_readers.h"
#include "image/image_error.h"

namespace kvimage {
namespace {

[[noreturn]] void Unavailable(const char* format, const std::string& path) {
  throw EKVImageError(std::string(format) + " files cannot be read by the Windows build: \"" +
                      path + "\"");
}

}  // namespace

TFileInfo ReadTIFF(const std::string& path, TKVBitmap&) { Unavailable("TIFF", path); }
TFileInfo ReadPNG(const std::string& path, TKVBitmap&) { Unavailable("PNG", path); }
TFileInfo ReadJPEG(const std::string& path, TKVBitmap&) { Unavailable("JPEG", path); }

}  // namespace kvimage
