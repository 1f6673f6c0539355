#include "display_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kvview {

namespace {

uint8_t HighByteAt(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return static_cast<uint8_t>(v >> 8);
}

QRgb Grey(uint8_t v) { return qRgb(v, v, v); }

// One row of the image as 32-bit RGB, 16-bit samples by their high byte.
void RowToRgb(const uint8_t* row, TKVPixelFormat format, int32_t width, QRgb* out) {
  switch (format) {
    case kv1g:
      for (int32_t x = 0; x < width; ++x) {
        out[x] = Grey((row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0);
      }
      break;
    case kv8g:
      for (int32_t x = 0; x < width; ++x) out[x] = Grey(row[x]);
      break;
    case kv16g:
      for (int32_t x = 0; x < width; ++x) out[x] = Grey(HighByteAt(row + 2 * x));
      break;
    case kv24RGB:
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + 3 * x;
        out[x] = qRgb(p[2], p[1], p[0]);
      }
      break;
    case kv48RGB:
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + 6 * x;
        out[x] = qRgb(HighByteAt(p), HighByteAt(p + 2), HighByteAt(p + 4));
      }
      break;
    case kvNone:
      std::fill(out, out + width, qRgb(0, 0, 0));
      break;
  }
}

// Sums of the image pixels that fall into each screen pixel of one row.
class BandSums {
 public:
  explicit BandSums(int32_t width) : fR(width), fG(width), fB(width), fCount(width) {}

  void Add(int32_t column, QRgb c) {
    fR[column] += qRed(c);
    fG[column] += qGreen(c);
    fB[column] += qBlue(c);
    ++fCount[column];
  }

  // Writes the averages and starts the next band.
  void Flush(QRgb* out) {
    for (size_t i = 0; i < fCount.size(); ++i) {
      const uint64_t n = fCount[i] != 0 ? fCount[i] : 1;
      out[i] = qRgb(static_cast<int>((fR[i] + n / 2) / n), static_cast<int>((fG[i] + n / 2) / n),
                    static_cast<int>((fB[i] + n / 2) / n));
      fR[i] = fG[i] = fB[i] = fCount[i] = 0;
    }
  }

 private:
  std::vector<uint64_t> fR;
  std::vector<uint64_t> fG;
  std::vector<uint64_t> fB;
  std::vector<uint64_t> fCount;
};

}  // namespace

QImage ToDisplayImage(const TKVBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    RowToRgb(bitmap.Scanline(y), bitmap.PixelFormat(), bitmap.Width(),
             reinterpret_cast<QRgb*>(image.scanLine(y)));
  }
  return image;
}

QImage ShrinkToDisplay(const TKVBitmap& bitmap, int32_t width, int32_t height) {
  const int64_t w = bitmap.Width();
  const int64_t h = bitmap.Height();
  width = static_cast<int32_t>(std::clamp<int64_t>(width, 1, w));
  height = static_cast<int32_t>(std::clamp<int64_t>(height, 1, h));
  QImage image(width, height, QImage::Format_RGB32);
  std::vector<int32_t> columnOf(static_cast<size_t>(w));
  for (int64_t x = 0; x < w; ++x) columnOf[x] = static_cast<int32_t>(x * width / w);
  std::vector<QRgb> row(static_cast<size_t>(w));
  BandSums sums(width);
  for (int64_t y = 0; y < h; ++y) {
    RowToRgb(bitmap.Scanline(static_cast<int32_t>(y)), bitmap.PixelFormat(),
             static_cast<int32_t>(w), row.data());
    for (int64_t x = 0; x < w; ++x) sums.Add(columnOf[x], row[x]);
    const int64_t band = y * height / h;
    if (y + 1 == h || (y + 1) * height / h != band) {
      sums.Flush(reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(band))));
    }
  }
  return image;
}

}  // namespace kvview
