// The image container: rows top-down, each RowLen bytes (padded to 4 bytes),
// with an optional 8-bit alpha plane.
//
// Pixel layouts: kv1g one bit per pixel, most significant bit first, 1 = white;
// kv8g one byte; kv16g one native-endian 16-bit word; kv24RGB three bytes in the
// order blue, green, red; kv48RGB three native-endian 16-bit words red, green, blue.
#pragma once

#include <cstdint>

#include "image/pixel_store.h"
#include "win/types.h"

enum TKVPixelFormat : int32_t { kvNone, kv1g, kv8g, kv16g, kv24RGB, kv48RGB };

struct TKVRGB {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const TKVRGB&, const TKVRGB&) = default;
};
inline constexpr TKVRGB kvWhite{255, 255, 255};
inline constexpr TKVRGB kvBlack{0, 0, 0};

int32_t BitsPerPixelOf(TKVPixelFormat format);

class TKVBitmap {
 public:
  // Gives Width x Height pixels of the format. FillValue -1 leaves the pixels
  // unspecified (they read as 0), 0 to 255 sets every byte to it. Alpha 255
  // (opaque) keeps no alpha plane; 0 to 254 creates one set to that value.
  // Memory of pixels left unspecified or 0 is taken as rows are written.
  // Raises EKVImageError for negative sizes, images beyond KVMaxImagePixels()
  // and values outside those ranges, and then leaves the image as it was.
  void Allocate(int32_t ImageWidth, int32_t ImageHeight, TKVPixelFormat ImagePixelFormat,
                int32_t FillValue = 0, int32_t Alpha = 255);
  // Allocate with FillValue -1, and an alpha plane of unspecified values when
  // asked, for a writer that then writes every row: an image that already
  // has that size and layout keeps its memory, and bytes the writer leaves
  // (row padding) keep their values.
  void AllocateForWriting(int32_t ImageWidth, int32_t ImageHeight, TKVPixelFormat ImagePixelFormat,
                          bool AlphaPlane);
  // Makes rows (RowLen bytes each, from their start, top-down) the pixels of
  // an image of that size and layout, without a copy or an alpha plane.
  // Raises EKVImageError as Allocate does, or when rows holds too few bytes,
  // and then leaves the image as it was.
  void AdoptRows(TPixelStore rows, int32_t ImageWidth, int32_t ImageHeight,
                 TKVPixelFormat ImagePixelFormat);
  // Back to an empty image without pixel format.
  void FreeImage();
  bool IsEmpty() const { return fWidth == 0 || fHeight == 0; }

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  TKVPixelFormat PixelFormat() const { return fPixelFormat; }
  // Converts the pixels to the format (grey levels by luminance, 1 bit at half
  // brightness, 16-bit samples from and to 8 bits by their high byte).
  void SetPixelFormat(TKVPixelFormat format);
  int32_t BitsPerPixel() const { return BitsPerPixelOf(fPixelFormat); }
  int32_t RowLen() const { return fRowLen; }

  // Row 0 is the top; a row outside the image raises EKVImageError.
  uint8_t* Scanline(int32_t row);
  const uint8_t* Scanline(int32_t row) const;

  // Takes the memory of count rows from first on in one step, ahead of a
  // writer that fills them: cheaper than a page fault per page of a large
  // image. Only advice; rows outside the image are left out, and so are all
  // while a helper thread takes the memory (CommitAhead).
  void CommitRows(int32_t first, int32_t count);
  // For a writer about to fill a large image from the top while its data is
  // still on its way (a scan): the memory of every row is taken on a helper
  // thread from the first row on, until the image's memory is freed, moved
  // or reallocated. Only advice, as CommitRows; small images are left out.
  void CommitAhead() { fData.CommitAhead(); }

  bool HasAlphaChannel() const { return !fAlpha.empty(); }
  // Width bytes per row, 255 = opaque; raises EKVImageError without an alpha plane.
  uint8_t* AlphaScanline(int32_t row);
  const uint8_t* AlphaScanline(int32_t row) const;
  void RemoveAlphaChannel() { fAlpha = TPixelStore(); }

  // 8-bit colour of a pixel (16-bit samples by their high byte); outside the
  // image raises EKVImageError.
  TKVRGB Pixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, TKVRGB color);
  void Fill(TKVRGB color);

  // Keeps the rectangle, both corners inclusive; parts outside the image get
  // FillColor (and full opacity). An empty rectangle leaves an empty image.
  // A rectangle of whole rows of the image is kept in place.
  void Crop(const RECT& Rect, TKVRGB FillColor);

 private:
  void KeepRows(int32_t first, int32_t count);
  size_t RowOffset(int32_t row) const;
  void CheckPixel(int32_t x, int32_t y) const;

  TPixelStore fData;
  TPixelStore fAlpha;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fRowLen = 0;
  TKVPixelFormat fPixelFormat = kvNone;
};
