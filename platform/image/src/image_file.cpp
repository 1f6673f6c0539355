/*
 * Loads an image file, choosing the reader by the file's first bytes and not by its extension. The
 * name becomes a POSIX path, the signature selects a reader, and the reader fills the bitmap and
 * returns a TFileInfo from which the parameters are set. LoadImageFileInPlace decodes straight
 * into the caller's bitmap; LoadImageFile goes through a temporary, so a failed read leaves the
 * caller's image as it was.
 */
#include "image/image_file.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "file_readers.h"
#include "image/image_error.h"
#include "win/files.h"

namespace {

std::string PosixPath(const std::string& fileName) {
  // The C string is freed on return, after its text has been copied into the result.
  std::unique_ptr<char, decltype(&std::free)> path(KorvelPosixPath(fileName.c_str()), &std::free);
  if (!path) throw EKVImageError("Cannot read image file \"" + fileName + "\"");
  return path.get();
}

TKVFileFormat FormatOfSignature(const unsigned char* s, size_t n) {
  if (n >= 2 && s[0] == 'B' && s[1] == 'M') return kvffBMP;
  // Both byte orders are accepted, with version 42 for classic TIFF and 43 for BigTIFF.
  if (n >= 4 && ((s[0] == 'I' && s[1] == 'I' && (s[2] == 42 || s[2] == 43) && s[3] == 0) ||
                 (s[0] == 'M' && s[1] == 'M' && s[2] == 0 && (s[3] == 42 || s[3] == 43))))
    return kvffTIFF;
  static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n >= 8 && std::memcmp(s, png, 8) == 0) return kvffPNG;
  if (n >= 3 && s[0] == 0xFF && s[1] == 0xD8 && s[2] == 0xFF) return kvffJPEG;
  return kvffUnknown;
}

TKVFileFormat FormatOfPosixFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char signature[8] = {};
  file.read(reinterpret_cast<char*>(signature), sizeof signature);
  // The count of bytes read guards the comparisons: a short file can match only short signatures,
  // and one that cannot be opened gives 0 and so kvffUnknown.
  return FormatOfSignature(signature, static_cast<size_t>(file.gcount()));
}

}  // namespace

int32_t kvimage::DpiFromUnits(double perUnit, double unitsPerInch) {
  double dpi = perUnit * unitsPerInch;
  // 118.11 per cm times 2.54 gives 300. Anything that would round to 0, is not finite or reaches a
  // million counts as no resolution.
  return std::isfinite(dpi) && dpi >= 0.5 && dpi < 1e6 ? static_cast<int32_t>(std::lround(dpi)) : 0;
}

TKVFileFormat FindFileFormat(const std::string& FileName) {
  std::unique_ptr<char, decltype(&std::free)> path(KorvelPosixPath(FileName.c_str()), &std::free);
  return path ? FormatOfPosixFile(path.get()) : kvffUnknown;
}

void LoadImageFileInPlace(const std::string& FileName, TKVBitmap& Bitmap, TIOParams& Params) {
  std::string path = PosixPath(FileName);
  kvimage::TFileInfo image;
  switch (FormatOfPosixFile(path)) {
    case kvffBMP:
      image = kvimage::ReadBMP(path, Bitmap);
      break;
    case kvffTIFF:
      image = kvimage::ReadTIFF(path, Bitmap);
      break;
    case kvffPNG:
      image = kvimage::ReadPNG(path, Bitmap);
      break;
    case kvffJPEG:
      image = kvimage::ReadJPEG(path, Bitmap);
      break;
    case kvffUnknown:
      // A file that cannot be opened also ends up here, so it is opened once more to choose the
      // message.
      if (!std::ifstream(path, std::ios::binary))
        throw EKVImageError("Cannot open image file \"" + FileName + "\"");
      throw EKVImageError("Unknown image file format: \"" + FileName + "\"");
  }
  Params.SetWidth(Bitmap.Width());
  Params.SetHeight(Bitmap.Height());
  Params.SetOriginalWidth(Bitmap.Width());
  Params.SetOriginalHeight(Bitmap.Height());
  Params.SetBitsPerSample(image.bitsPerSample);
  Params.SetSamplesPerPixel(image.samplesPerPixel);
  Params.SetFilename(FileName);
  Params.SetColorMap(std::move(image.colorMap));
  // Without a resolution in the file, the value already in Params stays.
  if (image.dpiX > 0) Params.SetDpiX(image.dpiX);
  if (image.dpiY > 0) Params.SetDpiY(image.dpiY);
}

void LoadImageFile(const std::string& FileName, TKVBitmap& Bitmap, TIOParams& Params) {
  // Params change only once the image is read.
  TKVBitmap loaded;
  LoadImageFileInPlace(FileName, loaded, Params);
  Bitmap = std::move(loaded);
}
