/*
 * Encodes the bitmap completely in memory and only then passes the bytes to WriteFileReplacing, so
 * an encoder that throws leaves the target file untouched. A bitmap that is empty or has no pixel
 * format is refused first.
 */
#include "image/image_save.h"

#include "image/image_error.h"
#include "image_encoders.h"
#include "replace_file.h"

void SaveImageFile(const std::string& FileName, const TKVBitmap& Bitmap, const TIOParams& Params,
                   TKVSaveFormat Format) {
  if (Bitmap.IsEmpty() || Bitmap.PixelFormat() == kvNone) {
    throw EKVImageError("There is no image to save");
  }
  const kvimage::TResolution dpi{Params.DpiX(), Params.DpiY()};
  kvimage::TBytes bytes;
  switch (Format) {
    case kvsfPNG:
      bytes = kvimage::EncodePng(Bitmap, dpi);
      break;
    case kvsfTIFF:
      bytes = kvimage::EncodeTiff(Bitmap, dpi);
      break;
    case kvsfJPEG:
      bytes = kvimage::EncodeJpeg(Bitmap, dpi);
      break;
    case kvsfPDF:
      bytes = kvimage::EncodePdf(Bitmap, dpi);
      break;
  }
  kvimage::WriteFileReplacing(FileName, bytes);
}
