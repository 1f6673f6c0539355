/// @file
/// A scanned page: an image with its rows, pixel layout and resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "korvel/export.h"

namespace korvel {

/// How the pixels of a row are stored.
enum class PixelLayout {
  /// One bit a pixel, the most significant bit first, 1 = white, 0 = black.
  Lineart1,
  Gray8,   ///< one byte a pixel, 0 = black
  Gray16,  ///< one 16-bit word a pixel in the machine's byte order
  Rgb8,    ///< three bytes a pixel: red, green, blue
  Rgb16,   ///< three 16-bit words a pixel (red, green, blue) in the machine's byte order
};

/// Bits per pixel of a layout: 1, 8, 16, 24 or 48.
KORVEL_API int BitsPerPixel(PixelLayout layout);

/// Who holds the memory of a page's rows; the library's own pages keep the
/// scanned image's memory rather than a copy of it.
class KORVEL_API PixelStorage {
 public:
  virtual ~PixelStorage() = default;  ///< frees the rows
  /// Row y's first byte.
  virtual uint8_t* RowData(int y) = 0;
};

/// An image that owns its pixels. Rows are top-down, each RowBytes() long
/// (rows need not follow each other in memory). A copy copies the pixels.
class KORVEL_API Page {
 public:
  /// An image of width x height pixels, all bytes 0. Throws
  /// std::invalid_argument for a negative size or resolutions that are not
  /// positive, std::bad_alloc when the memory is not there.
  Page(int width, int height, PixelLayout layout, double xDpi, double yDpi, int number = 1);
  /// An image whose rows storage holds, RowBytes() each, taken over by the
  /// page. Throws std::invalid_argument as above and for no storage.
  Page(int width, int height, PixelLayout layout, double xDpi, double yDpi, int number,
       std::unique_ptr<PixelStorage> storage);
  Page(const Page& other);                 ///< a page with a copy of the pixels
  Page& operator=(const Page& other);      ///< copies the pixels
  Page(Page&& other) noexcept;             ///< takes the pixels over; other is left empty
  Page& operator=(Page&& other) noexcept;  ///< takes the pixels over
  ~Page();                                 ///< frees the pixels

  int Width() const { return fWidth; }                ///< pixels across
  int Height() const { return fHeight; }              ///< rows
  PixelLayout Layout() const { return fLayout; }      ///< how a row stores its pixels
  double XResolution() const { return fXDpi; }        ///< dots per inch across
  double YResolution() const { return fYDpi; }        ///< dots per inch down
  int Number() const { return fNumber; }              ///< 1 for the first page of a scan
  std::size_t RowBytes() const { return fRowBytes; }  ///< bytes of one row

  /// Row y (0 is the top); throws std::out_of_range outside the image.
  std::span<const uint8_t> Row(int y) const;
  /// Row y for writing; throws std::out_of_range outside the image.
  std::span<uint8_t> Row(int y);

 private:
  int fWidth;
  int fHeight;
  PixelLayout fLayout;
  double fXDpi;
  double fYDpi;
  int fNumber;
  std::size_t fRowBytes;
  std::unique_ptr<PixelStorage> fStorage;
};

}  // namespace korvel
