/*
 * Serves an image already held whole in memory through the three ways of transfer: strips, a
 * native DIB or a file. fSent counts the rows delivered and carries the position from one strip
 * request to the next, while a native or file transfer sets it to the full row count at once.
 */
#include "sources/kit/held_image.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "sources/kit/image_files.h"
#include "sources/kit/memory_strip.h"
#include "sources/kit/strip_buffer.h"

namespace korvel::source {

using namespace twain;

TW_IMAGEINFO ImageInfoOf(const PageShape& shape, int32_t length, double dpiX, double dpiY) {
  TW_IMAGEINFO info{};
  info.XResolution = ToFix32(dpiX);
  info.YResolution = ToFix32(dpiY);
  info.ImageWidth = shape.width;
  info.ImageLength = length;
  info.SamplesPerPixel = static_cast<TW_INT16>(shape.samples);
  // Stops at 8 entries, the length of the BitsPerSample array in TW_IMAGEINFO.
  for (int i = 0; i < shape.samples && i < 8; ++i) {
    info.BitsPerSample[i] = static_cast<TW_INT16>(shape.depth);
  }
  info.BitsPerPixel = static_cast<TW_INT16>(shape.BitsPerPixel());
  info.Planar = 0;
  info.PixelType = static_cast<TW_INT16>(shape.pixelType);
  info.Compression = TWCP_NONE;
  return info;
}

HeldImage::HeldImage(const EntryPoints& memory, CollectedImage image)
    : fMemory(memory), fImage(std::move(image)) {}

void HeldImage::Describe(TW_IMAGEINFO& info) const {
  info = ImageInfoOf(fImage.shape, fImage.rows, fImage.dpiX, fImage.dpiY);
}

Reply HeldImage::NextStrip(TW_IMAGEMEMXFER& xfer, RequestNotes&) {
  const StripBuffer buffer(fMemory, xfer.Memory);
  const uint32_t rowBytes = fImage.shape.packedBytes;
  // The last strip is cut to what remains: with 980 of 1000 rows sent and room for 64, it holds
  // 20.
  const int32_t rows = std::min(RowsFitting(buffer.Bytes(), rowBytes), fImage.rows - fSent);
  const StripRows strip{0, fImage.shape.width, fSent, rows, rowBytes, rowBytes};
  const auto row = [this](int32_t y, uint8_t* out) {
    std::memcpy(out, fImage.Row(y), fImage.shape.packedBytes);
    return true;
  };
  const Reply reply = WriteStrip(buffer.Bytes(), strip, row, xfer);
  // fSent moves only after success, so a failed request leaves the same rows for the next one.
  if (reply.rc != TWRC_SUCCESS) return reply;
  fSent += strip.rows;
  return Finished() ? Reply::Code(TWRC_XFERDONE) : Reply::Success();
}

Reply HeldImage::Native(TW_HANDLE& handle) {
  handle = BuildDib(fMemory, fImage);
  fSent = fImage.rows;
  return Reply::Code(TWRC_XFERDONE);
}

Reply HeldImage::File(const std::string& path, uint16_t format) {
  if (WriteImageFile(fImage, format, path)) return Reply::Failure(TWCC_FILEWRITEERROR);
  fSent = fImage.rows;
  return Reply::Code(TWRC_XFERDONE);
}

}  // namespace korvel::source
