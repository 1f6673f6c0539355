/*
 * Holds the pixel storage of an image: rows padded to 32 bits in one block and, when present, an
 * alpha plane of one byte per pixel in a second. Allocation and adoption work out and check the
 * complete layout before they touch a field, so a raised error leaves the image as it was. Pixel
 * and row access go through the bounds checks in CheckPixel and RowOffset. Changing the format,
 * and cropping other than to whole rows, build a second image and move it over this one at the
 * end.
 */
#include "image/bitmap.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "commit_pages.h"
#include "image/image_error.h"
#include "image/image_limits.h"
#include "pixel_access.h"

namespace {

// A store of the given bytes, each set to value.
TPixelStore FilledStore(int64_t bytes, int32_t value) {
  TPixelStore store(static_cast<size_t>(bytes));
  // Both 0 and -1 skip the memset and leave the bytes as the store's constructor provides them.
  if (value > 0) std::memset(store.data(), value, store.size());
  return store;
}

int64_t RowLenOf(int64_t width, TKVPixelFormat format) {
  // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes with one byte of padding.
  return (width * BitsPerPixelOf(format) + 31) / 32 * 4;
}

// The row length of a valid layout; raises EKVImageError for any other.
int64_t CheckedRowLen(int32_t width, int32_t height, TKVPixelFormat format) {
  // Zero is a valid width or height; only negative sizes are refused.
  if (width < 0 || height < 0)
    throw EKVImageError("Invalid image size " + std::to_string(width) + "x" +
                        std::to_string(height));
  if (BitsPerPixelOf(format) == 0) throw EKVImageError("Invalid pixel format");
  CheckImagePixels(width, height);
  const int64_t rowLen = RowLenOf(width, format);
  // fRowLen is an int32_t, so a longer row could not be stored: 400,000,000 pixels of 48 bits
  // would need 2,400,000,000 bytes.
  if (rowLen > INT32_MAX)
    throw EKVImageError("Image too large: " + std::to_string(width) + "x" + std::to_string(height));
  return rowLen;
}

}  // namespace

int32_t BitsPerPixelOf(TKVPixelFormat format) {
  switch (format) {
    case kv1g:
      return 1;
    case kv8g:
      return 8;
    case kv16g:
      return 16;
    case kv24RGB:
      return 24;
    case kv48RGB:
      return 48;
    case kvNone:
      break;
  }
  return 0;
}

void TKVBitmap::Allocate(int32_t ImageWidth, int32_t ImageHeight, TKVPixelFormat ImagePixelFormat,
                         int32_t FillValue, int32_t Alpha) {
  const int64_t rowLen = CheckedRowLen(ImageWidth, ImageHeight, ImagePixelFormat);
  // -1 stands for "do not fill", for callers that write every byte themselves.
  if (FillValue < -1 || FillValue > 255)
    throw EKVImageError("Invalid fill value " + std::to_string(FillValue));
  if (Alpha < 0 || Alpha > 255) throw EKVImageError("Invalid alpha value " + std::to_string(Alpha));
  TPixelStore data = FilledStore(rowLen * ImageHeight, FillValue);
  // An alpha of 255 is expressed by having no plane at all, so HasAlphaChannel depends on this
  // value and not only on the size.
  TPixelStore alpha =
      Alpha == 255 ? TPixelStore() : FilledStore(int64_t{ImageWidth} * ImageHeight, Alpha);
  // Both stores exist by now, so a failed allocation cannot leave fields that disagree with the
  // data.
  fData = std::move(data);
  fAlpha = std::move(alpha);
  fWidth = ImageWidth;
  fHeight = ImageHeight;
  fRowLen = static_cast<int32_t>(rowLen);
  fPixelFormat = ImagePixelFormat;
}

void TKVBitmap::AllocateForWriting(int32_t ImageWidth, int32_t ImageHeight,
                                   TKVPixelFormat ImagePixelFormat, bool AlphaPlane) {
  // The limit may have been lowered since this image was allocated.
  CheckImagePixels(ImageWidth, ImageHeight);
  // With an unchanged layout the storage is reused and the old pixels stay in it, so the caller
  // has to write every row.
  if (ImageWidth == fWidth && ImageHeight == fHeight && ImagePixelFormat == fPixelFormat &&
      AlphaPlane == HasAlphaChannel())
    return;
  // Alpha 0 is passed because 255 would create no plane.
  Allocate(ImageWidth, ImageHeight, ImagePixelFormat, -1, AlphaPlane ? 0 : 255);
}

void TKVBitmap::AdoptRows(TPixelStore rows, int32_t ImageWidth, int32_t ImageHeight,
                          TKVPixelFormat ImagePixelFormat) {
  const int64_t rowLen = CheckedRowLen(ImageWidth, ImageHeight, ImagePixelFormat);
  // A larger store is accepted; only too few bytes are an error. Both factors fit in 31 bits, so
  // the 64-bit product cannot overflow.
  if (static_cast<uint64_t>(rowLen) * static_cast<uint64_t>(ImageHeight) > rows.size())
    throw EKVImageError("Too few bytes for the rows of an image of " + std::to_string(ImageWidth) +
                        "x" + std::to_string(ImageHeight));
  // The bytes are taken over without conversion: they must already be top-down, in the given
  // format and padded as RowLenOf computes. Any earlier alpha plane is dropped.
  fData = std::move(rows);
  fAlpha = TPixelStore();
  fWidth = ImageWidth;
  fHeight = ImageHeight;
  fRowLen = static_cast<int32_t>(rowLen);
  fPixelFormat = ImagePixelFormat;
}

void TKVBitmap::CommitRows(int32_t first, int32_t count) {
  const int64_t begin = std::clamp<int64_t>(first, 0, fHeight);
  // The sum is made in 64 bits so that it cannot overflow, and both ends are clamped: in an image
  // of 100 rows, first 90 and count 20 give rows 90 to 99. A negative count gives an empty range.
  const int64_t end = std::clamp<int64_t>(int64_t{first} + count, begin, fHeight);
  // Beside the helper thread the writer's faults cost less than commits of
  // the pages it is taking too.
  if (end == begin || fData.CommittingAhead()) return;
  const auto rowLen = static_cast<size_t>(fRowLen);
  // The result is ignored because pages that were not committed are still usable and fault in when
  // written.
  kvimage::CommitPages(fData.data() + static_cast<size_t>(begin) * rowLen,
                       static_cast<size_t>(end - begin) * rowLen);
}

void TKVBitmap::FreeImage() { *this = TKVBitmap(); }

size_t TKVBitmap::RowOffset(int32_t row) const {
  if (row < 0 || row >= fHeight)
    throw EKVImageError("Row " + std::to_string(row) + " outside the image");
  // Multiplied as size_t, since the offset in a large image can exceed 32 bits.
  return static_cast<size_t>(row) * static_cast<size_t>(fRowLen);
}

uint8_t* TKVBitmap::Scanline(int32_t row) { return fData.data() + RowOffset(row); }

const uint8_t* TKVBitmap::Scanline(int32_t row) const { return fData.data() + RowOffset(row); }

uint8_t* TKVBitmap::AlphaScanline(int32_t row) {
  return const_cast<uint8_t*>(std::as_const(*this).AlphaScanline(row));
}

const uint8_t* TKVBitmap::AlphaScanline(int32_t row) const {
  if (fAlpha.empty()) throw EKVImageError("The image has no alpha channel");
  // Called only for its range check; the offset itself is not used, as alpha rows are fWidth bytes
  // long without padding.
  RowOffset(row);
  return fAlpha.data() + static_cast<size_t>(row) * static_cast<size_t>(fWidth);
}

void TKVBitmap::CheckPixel(int32_t x, int32_t y) const {
  // Scanline checks the row alone, so without the test of x a bad column would reach the padding
  // or a neighbouring row.
  if (x < 0 || x >= fWidth || y < 0 || y >= fHeight)
    throw EKVImageError("Pixel " + std::to_string(x) + "," + std::to_string(y) +
                        " outside the image");
}

TKVRGB TKVBitmap::Pixel(int32_t x, int32_t y) const {
  CheckPixel(x, y);
  return kvimage::Narrow(kvimage::ReadPixel(Scanline(y), fPixelFormat, x));
}

void TKVBitmap::SetPixel(int32_t x, int32_t y, TKVRGB color) {
  CheckPixel(x, y);
  kvimage::WritePixel(Scanline(y), fPixelFormat, x, kvimage::Widen(color));
}

void TKVBitmap::Fill(TKVRGB color) {
  if (IsEmpty()) return;
  // Build one row, then repeat it.
  uint8_t* first = fData.data();
  kvimage::TRGB16 c = kvimage::Widen(color);
  for (int32_t x = 0; x < fWidth; ++x) kvimage::WritePixel(first, fPixelFormat, x, c);
  // Copies whole rows, padding included, which spares the conversion per pixel and works for every
  // format, 1 bit too.
  for (int32_t y = 1; y < fHeight; ++y) std::copy_n(first, fRowLen, Scanline(y));
}

void TKVBitmap::SetPixelFormat(TKVPixelFormat format) {
  if (format == fPixelFormat) return;
  // Converting into a separate image keeps the original intact if the allocation or the format
  // check raises an error.
  TKVBitmap converted;
  converted.Allocate(fWidth, fHeight, format, -1);
  for (int32_t y = 0; y < fHeight; ++y) {
    const uint8_t* from = Scanline(y);
    uint8_t* to = converted.Scanline(y);
    for (int32_t x = 0; x < fWidth; ++x)
      kvimage::WritePixel(to, format, x, kvimage::ReadPixel(from, fPixelFormat, x));
  }
  // The alpha plane depends on width and height only, so it is moved over unconverted.
  converted.fAlpha = std::move(fAlpha);
  *this = std::move(converted);
}

// Expects first >= 0, count > 0 and first + count <= fHeight, which Crop has checked.
void TKVBitmap::KeepRows(int32_t first, int32_t count) {
  const auto rowLen = static_cast<size_t>(fRowLen);
  const auto width = static_cast<size_t>(fWidth);
  // The move has to come before Shrink, which cuts off the end. Ranges may overlap, hence memmove:
  // keeping 80 rows from row 10 on moves rows 10 to 89 onto 0 to 79.
  if (first > 0) std::memmove(fData.data(), fData.data() + first * rowLen, count * rowLen);
  fData.Shrink(count * rowLen);
  if (HasAlphaChannel()) {
    if (first > 0) std::memmove(fAlpha.data(), fAlpha.data() + first * width, count * width);
    fAlpha.Shrink(count * width);
  }
  fHeight = count;
}

void TKVBitmap::Crop(const RECT& Rect, TKVRGB FillColor) {
  // The right and bottom edges belong to the rectangle: left 0 and right 9 are 10 pixels. 64 bits
  // keep extreme coordinates from overflowing.
  int64_t width = int64_t{Rect.right} - Rect.left + 1;
  int64_t height = int64_t{Rect.bottom} - Rect.top + 1;
  // An empty or inverted rectangle yields an image of 0x0 rather than an error.
  if (width <= 0 || height <= 0) width = height = 0;
  if (width > INT32_MAX || height > INT32_MAX) throw EKVImageError("Invalid crop rectangle");
  // Whole rows of the image: kept where they are, nothing copied but a move up.
  if (width > 0 && Rect.left == 0 && width == fWidth && Rect.top >= 0 &&
      Rect.top + height <= fHeight) {
    KeepRows(Rect.top, static_cast<int32_t>(height));
    return;
  }
  TKVBitmap cropped;
  cropped.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), fPixelFormat, -1);
  cropped.Fill(FillColor);
  // Where the rectangle reaches beyond the image, the new pixels show FillColor with alpha 255.
  if (HasAlphaChannel()) cropped.fAlpha = FilledStore(width * height, 255);
  // The part of the rectangle that lies inside the image.
  int64_t x0 = std::max<int64_t>(Rect.left, 0), x1 = std::min<int64_t>(Rect.left + width, fWidth);
  int64_t y0 = std::max<int64_t>(Rect.top, 0), y1 = std::min<int64_t>(Rect.top + height, fHeight);
  int32_t bpp = BitsPerPixel();
  for (int64_t y = y0; y < y1; ++y) {
    // Without a horizontal overlap x1 - x0 may be negative, and the byte count below would wrap to
    // a huge value.
    if (x0 >= x1) break;
    int32_t sy = static_cast<int32_t>(y), dy = static_cast<int32_t>(y - Rect.top);
    const uint8_t* from = Scanline(sy);
    uint8_t* to = cropped.Scanline(dy);
    // Column in the result where the copy starts: for left -5, right 14 and an image 10 wide, x0
    // is 0, x1 is 10 and dx0 is 5.
    int32_t dx0 = static_cast<int32_t>(x0 - Rect.left);
    if (bpp == 1) {
      for (int64_t x = x0; x < x1; ++x) {
        // The leftmost pixel is the highest bit. Source and target bits can sit at different
        // positions in their bytes, so they go one by one: x = 10 is mask 0x20 of byte 1.
        bool white = from[x >> 3] & (0x80 >> (x & 7));
        int32_t dx = static_cast<int32_t>(x - Rect.left);
        uint8_t mask = static_cast<uint8_t>(0x80 >> (dx & 7));
        to[dx >> 3] = static_cast<uint8_t>(white ? to[dx >> 3] | mask : to[dx >> 3] & ~mask);
      }
    } else {
      size_t bytesPerPixel = static_cast<size_t>(bpp / 8);
      std::copy_n(from + x0 * bytesPerPixel, (x1 - x0) * bytesPerPixel, to + dx0 * bytesPerPixel);
    }
    if (HasAlphaChannel())
      std::copy_n(AlphaScanline(sy) + x0, x1 - x0, cropped.AlphaScanline(dy) + dx0);
  }
  *this = std::move(cropped);
}
