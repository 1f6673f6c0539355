#include "display_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "parallel_rows.h"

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

// Adds the samples of image rows to per-sample sums: 8-bit samples as they
// are, 16-bit samples by their high byte, one bit as 0 or 255. Written in
// blocks of fixed length so the compiler turns them into vector code.
constexpr size_t kBlock = 32;

void AddBytes(const uint8_t* __restrict bytes, uint16_t* __restrict sums, size_t count) {
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    for (size_t k = 0; k < kBlock; ++k) {
      sums[i + k] = static_cast<uint16_t>(sums[i + k] + bytes[i + k]);
    }
  }
  for (; i < count; ++i) sums[i] = static_cast<uint16_t>(sums[i] + bytes[i]);
}

// Two and four rows in one pass: the sums go to memory and back once for
// all of them.
void AddTwoByteRows(const uint8_t* __restrict a, const uint8_t* __restrict b,
                    uint16_t* __restrict sums, size_t count) {
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    for (size_t k = 0; k < kBlock; ++k) {
      sums[i + k] = static_cast<uint16_t>(sums[i + k] + a[i + k] + b[i + k]);
    }
  }
  for (; i < count; ++i) sums[i] = static_cast<uint16_t>(sums[i] + a[i] + b[i]);
}

void AddFourByteRows(const uint8_t* __restrict a, const uint8_t* __restrict b,
                     const uint8_t* __restrict c, const uint8_t* __restrict d,
                     uint16_t* __restrict sums, size_t count) {
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    for (size_t k = 0; k < kBlock; ++k) {
      const size_t j = i + k;
      sums[j] = static_cast<uint16_t>(sums[j] + a[j] + b[j] + c[j] + d[j]);
    }
  }
  for (; i < count; ++i) sums[i] = static_cast<uint16_t>(sums[i] + a[i] + b[i] + c[i] + d[i]);
}

void AddByteRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t length) {
  size_t r = 0;
  for (; r + 4 <= count; r += 4) {
    AddFourByteRows(rows[r], rows[r + 1], rows[r + 2], rows[r + 3], sums, length);
  }
  if (r + 2 <= count) {
    AddTwoByteRows(rows[r], rows[r + 1], sums, length);
    r += 2;
  }
  if (r < count) AddBytes(rows[r], sums, length);
}

void AddHighBytes(const uint8_t* __restrict words, uint16_t* __restrict sums, size_t count) {
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    for (size_t k = 0; k < kBlock; ++k) {
      sums[i + k] = static_cast<uint16_t>(sums[i + k] + HighByteAt(words + 2 * (i + k)));
    }
  }
  for (; i < count; ++i) sums[i] = static_cast<uint16_t>(sums[i] + HighByteAt(words + 2 * i));
}

void AddBits(const uint8_t* bits, uint16_t* sums, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if ((bits[i >> 3] & (0x80 >> (i & 7))) != 0) sums[i] = static_cast<uint16_t>(sums[i] + 255);
  }
}

// The samples of each format: how many a pixel has, where red, green and
// blue are among them, and how rows of them are added.
struct OneBitGrey {
  static constexpr size_t kChannels = 1;
  static constexpr size_t kRed = 0, kGreen = 0, kBlue = 0;
  static void AddRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t width) {
    for (size_t r = 0; r < count; ++r) AddBits(rows[r], sums, width);
  }
};
struct EightBitGrey {
  static constexpr size_t kChannels = 1;
  static constexpr size_t kRed = 0, kGreen = 0, kBlue = 0;
  static void AddRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t width) {
    AddByteRows(rows, count, sums, width);
  }
};
struct SixteenBitGrey {
  static constexpr size_t kChannels = 1;
  static constexpr size_t kRed = 0, kGreen = 0, kBlue = 0;
  static void AddRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t width) {
    for (size_t r = 0; r < count; ++r) AddHighBytes(rows[r], sums, width);
  }
};
struct BlueGreenRed {
  static constexpr size_t kChannels = 3;
  static constexpr size_t kRed = 2, kGreen = 1, kBlue = 0;
  static void AddRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t width) {
    AddByteRows(rows, count, sums, 3 * width);
  }
};
struct RedGreenBlue16 {
  static constexpr size_t kChannels = 3;
  static constexpr size_t kRed = 0, kGreen = 1, kBlue = 2;
  static void AddRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t width) {
    for (size_t r = 0; r < count; ++r) AddHighBytes(rows[r], sums, 3 * width);
  }
};

// Image rows whose samples a 16-bit sum holds: 257 x 255 = 65535.
constexpr int32_t kRowsPerSum = 257;

// The first image index of each screen index, and the end: screen index i
// covers the image indexes k with k * screen / image rounded down equal to i.
std::vector<int32_t> Starts(int64_t image, int32_t screen) {
  std::vector<int32_t> starts(static_cast<size_t>(screen) + 1);
  for (int32_t i = 0; i <= screen; ++i) {
    starts[static_cast<size_t>(i)] = static_cast<int32_t>((i * image + screen - 1) / screen);
  }
  return starts;
}

// Where the reduced rows go.
struct Target {
  uchar* bits;
  qsizetype bytesPerLine;
  QRgb* Row(int32_t y) const { return reinterpret_cast<QRgb*>(bits + y * bytesPerLine); }
};

// Screen rows [first, last): each pixel the rounded average of the image
// pixels it covers. Image rows are summed sample by sample as they are read
// (up to kRowsPerSum at a time), then the sums of each screen column's
// samples are added up.
template <class Format>
void ShrinkRows(const TKVBitmap& bitmap, const std::vector<int32_t>& columns,
                const std::vector<int32_t>& rows, int32_t first, int32_t last,
                const Target& target) {
  constexpr size_t kChannels = Format::kChannels;
  const size_t width = columns.size() - 1;
  const auto imageWidth = static_cast<size_t>(bitmap.Width());
  std::vector<uint16_t> sampleSums(imageWidth * kChannels);
  std::vector<uint64_t> totals(width * kChannels);
  std::vector<const uint8_t*> rowStarts;
  rowStarts.reserve(kRowsPerSum);
  for (int32_t band = first; band < last; ++band) {
    std::fill(totals.begin(), totals.end(), 0);
    const int32_t top = rows[static_cast<size_t>(band)];
    const int32_t bottom = rows[static_cast<size_t>(band) + 1];
    for (int32_t part = top; part < bottom; part += kRowsPerSum) {
      std::fill(sampleSums.begin(), sampleSums.end(), 0);
      rowStarts.clear();
      for (int32_t y = part; y < std::min(bottom, part + kRowsPerSum); ++y) {
        rowStarts.push_back(bitmap.Scanline(y));
      }
      Format::AddRows(rowStarts.data(), rowStarts.size(), sampleSums.data(), imageWidth);
      for (size_t i = 0; i < width; ++i) {
        const size_t begin = static_cast<size_t>(columns[i]) * kChannels;
        const size_t end = static_cast<size_t>(columns[i + 1]) * kChannels;
        // Summed in registers, then added to the band's totals once.
        uint32_t column[kChannels] = {};
        for (size_t k = begin; k < end; k += kChannels) {
          for (size_t c = 0; c < kChannels; ++c) column[c] += sampleSums[k + c];
        }
        for (size_t c = 0; c < kChannels; ++c) totals[i * kChannels + c] += column[c];
      }
    }
    QRgb* out = target.Row(band);
    for (size_t i = 0; i < width; ++i) {
      const uint64_t n = uint64_t(columns[i + 1] - columns[i]) * uint64_t(bottom - top);
      const auto average = [&](size_t c) {
        return static_cast<int>((totals[i * kChannels + c] + n / 2) / n);
      };
      out[i] = qRgb(average(Format::kRed), average(Format::kGreen), average(Format::kBlue));
    }
  }
}

template <class Format>
void Shrink(const TKVBitmap& bitmap, QImage& image) {
  const std::vector<int32_t> columns = Starts(bitmap.Width(), image.width());
  const std::vector<int32_t> rows = Starts(bitmap.Height(), image.height());
  const Target target{image.bits(), image.bytesPerLine()};
  ForRowsInParallel(image.height(), 8, [&](int32_t first, int32_t last) {
    ShrinkRows<Format>(bitmap, columns, rows, first, last, target);
  });
}

}  // namespace

QImage ToDisplayImage(const TKVBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  const Target target{image.bits(), image.bytesPerLine()};
  ForRowsInParallel(bitmap.Height(), 64, [&](int32_t first, int32_t last) {
    for (int32_t y = first; y < last; ++y) {
      RowToRgb(bitmap.Scanline(y), bitmap.PixelFormat(), bitmap.Width(), target.Row(y));
    }
  });
  return image;
}

QImage ShrinkToDisplay(const TKVBitmap& bitmap, int32_t width, int32_t height) {
  width = static_cast<int32_t>(std::clamp<int64_t>(width, 1, bitmap.Width()));
  height = static_cast<int32_t>(std::clamp<int64_t>(height, 1, bitmap.Height()));
  QImage image(width, height, QImage::Format_RGB32);
  switch (bitmap.PixelFormat()) {
    case kv1g:
      Shrink<OneBitGrey>(bitmap, image);
      break;
    case kv8g:
      Shrink<EightBitGrey>(bitmap, image);
      break;
    case kv16g:
      Shrink<SixteenBitGrey>(bitmap, image);
      break;
    case kv24RGB:
      Shrink<BlueGreenRed>(bitmap, image);
      break;
    case kv48RGB:
      Shrink<RedGreenBlue16>(bitmap, image);
      break;
    case kvNone:
      image.fill(qRgb(0, 0, 0));
      break;
  }
  return image;
}

}  // namespace kvview
