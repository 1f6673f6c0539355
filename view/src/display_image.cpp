#include "display_image.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "parallel_rows.h"
#include "row_sums.h"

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

// Adds the samples of image rows to per-sample sums: 16-bit samples by their
// high byte, one bit as 0 or 255. Written in blocks of fixed length so the
// compiler turns them into vector code.
constexpr size_t kBlock = 32;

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
// blue are among them, and how rows of them are summed sample by sample.
struct OneBitGrey {
  static constexpr size_t kChannels = 1;
  static constexpr size_t kRed = 0, kGreen = 0, kBlue = 0;
  static void SumRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t width) {
    std::fill(sums, sums + width, 0);
    for (size_t r = 0; r < count; ++r) AddBits(rows[r], sums, width);
  }
};
struct EightBitGrey {
  static constexpr size_t kChannels = 1;
  static constexpr size_t kRed = 0, kGreen = 0, kBlue = 0;
  static void SumRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t width) {
    SumByteRows(rows, count, sums, width);
  }
};
struct SixteenBitGrey {
  static constexpr size_t kChannels = 1;
  static constexpr size_t kRed = 0, kGreen = 0, kBlue = 0;
  static void SumRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t width) {
    std::fill(sums, sums + width, 0);
    for (size_t r = 0; r < count; ++r) AddHighBytes(rows[r], sums, width);
  }
};
struct BlueGreenRed {
  static constexpr size_t kChannels = 3;
  static constexpr size_t kRed = 2, kGreen = 1, kBlue = 0;
  static void SumRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t width) {
    SumByteRows(rows, count, sums, 3 * width);
  }
};
struct RedGreenBlue16 {
  static constexpr size_t kChannels = 3;
  static constexpr size_t kRed = 0, kGreen = 1, kBlue = 2;
  static void SumRows(const uint8_t* const* rows, size_t count, uint16_t* sums, size_t width) {
    std::fill(sums, sums + 3 * width, 0);
    for (size_t r = 0; r < count; ++r) AddHighBytes(rows[r], sums, 3 * width);
  }
};

// Adds the per-sample sums of each screen column to its totals, channel by
// channel; each channel has an accumulator of its own, so the additions do
// not wait for one another.
void AddColumns(const uint16_t* sums, const std::vector<int32_t>& columns,
                std::integral_constant<size_t, 1> /*channels*/, uint64_t* totals) {
  for (size_t i = 0; i + 1 < columns.size(); ++i) {
    uint32_t grey = 0;
    for (int32_t x = columns[i]; x < columns[i + 1]; ++x) grey += sums[x];
    totals[i] += grey;
  }
}

void AddColumns(const uint16_t* sums, const std::vector<int32_t>& columns,
                std::integral_constant<size_t, 3> /*channels*/, uint64_t* totals) {
  for (size_t i = 0; i + 1 < columns.size(); ++i) {
    uint32_t first = 0, second = 0, third = 0;
    const uint16_t* end = sums + 3 * static_cast<size_t>(columns[i + 1]);
    for (const uint16_t* p = sums + 3 * static_cast<size_t>(columns[i]); p != end; p += 3) {
      first += p[0];
      second += p[1];
      third += p[2];
    }
    totals[3 * i] += first;
    totals[3 * i + 1] += second;
    totals[3 * i + 2] += third;
  }
}

// The first image index of each screen index, and the end: screen index i
// covers the image indexes k with k * screen / image rounded down equal to i.
std::vector<int32_t> Starts(int64_t image, int32_t screen) {
  std::vector<int32_t> starts(static_cast<size_t>(screen) + 1);
  for (int32_t i = 0; i <= screen; ++i) {
    starts[static_cast<size_t>(i)] = static_cast<int32_t>((i * image + screen - 1) / screen);
  }
  return starts;
}

// The rounded average of totals over n pixels: a multiplication by about 1 / n,
// then set right by one if it fell short or over, instead of a division.
class RoundedAverage {
 public:
  RoundedAverage(uint64_t n, double inverse) : fN(n), fInverse(inverse) {}
  int operator()(uint64_t total) const {
    const uint64_t rounded = total + fN / 2;
    auto average = static_cast<uint64_t>(static_cast<double>(rounded) * fInverse);
    if (average * fN > rounded) {
      --average;
    } else if ((average + 1) * fN <= rounded) {
      ++average;
    }
    return static_cast<int>(average);
  }

 private:
  uint64_t fN;
  double fInverse;
};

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
  constexpr auto kPartRows = static_cast<int32_t>(kRowsPerSum);
  const size_t width = columns.size() - 1;
  const auto imageWidth = static_cast<size_t>(bitmap.Width());
  std::vector<uint16_t> sampleSums(imageWidth * kChannels);
  std::vector<uint64_t> totals(width * kChannels);
  std::vector<const uint8_t*> rowStarts;
  rowStarts.reserve(kRowsPerSum);
  std::vector<double> columnInverses(width);
  for (size_t i = 0; i < width; ++i) columnInverses[i] = 1.0 / (columns[i + 1] - columns[i]);
  for (int32_t band = first; band < last; ++band) {
    std::fill(totals.begin(), totals.end(), 0);
    const int32_t top = rows[static_cast<size_t>(band)];
    const int32_t bottom = rows[static_cast<size_t>(band) + 1];
    for (int32_t part = top; part < bottom; part += kPartRows) {
      rowStarts.clear();
      for (int32_t y = part; y < std::min(bottom, part + kPartRows); ++y) {
        rowStarts.push_back(bitmap.Scanline(y));
      }
      Format::SumRows(rowStarts.data(), rowStarts.size(), sampleSums.data(), imageWidth);
      AddColumns(sampleSums.data(), columns, std::integral_constant<size_t, kChannels>(),
                 totals.data());
    }
    QRgb* out = target.Row(band);
    const double rowInverse = 1.0 / (bottom - top);
    for (size_t i = 0; i < width; ++i) {
      const RoundedAverage average(uint64_t(columns[i + 1] - columns[i]) * uint64_t(bottom - top),
                                   columnInverses[i] * rowInverse);
      const uint64_t* total = &totals[i * kChannels];
      out[i] = qRgb(average(total[Format::kRed]), average(total[Format::kGreen]),
                    average(total[Format::kBlue]));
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
