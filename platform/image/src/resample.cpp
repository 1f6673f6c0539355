/*
 * Scales bitmaps either by picking the nearest source pixel or by a weighted mean of several. The
 * weighted way works out, once for each axis, which source samples make up each target index, then
 * blends rows and after that columns in floating point. Both ways start from an empty target like
 * the source and end by scaling the alpha plane with nearest pixels. An empty source or target is
 * returned before any pixel is touched.
 */
#include "image/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pixel_access.h"

namespace {

// Only the two functions for the default use it; Resample goes by the filter it is given.
TKVResampleFilter gDefaultFilter = rfFastLinear;

// Source index under the centre of target index i.
int32_t NearestIndex(int32_t i, int32_t targetSize, int32_t sourceSize) {
  // Works in doubled units to stay with whole numbers. From 10 to 3 pixels, index 1 gives 3 * 10 /
  // 6 = 5. The products need 64 bits for large sizes.
  int64_t s = (2 * int64_t{i} + 1) * sourceSize / (2 * int64_t{targetSize});
  return static_cast<int32_t>(std::min<int64_t>(s, sourceSize - 1));
}

// Columns are the same for each row, so their divisions are done once.
std::vector<int32_t> NearestMap(int32_t targetSize, int32_t sourceSize) {
  std::vector<int32_t> map(static_cast<size_t>(targetSize));
  for (int32_t i = 0; i < targetSize; ++i) map[size_t(i)] = NearestIndex(i, targetSize, sourceSize);
  return map;
}

// Alpha values are picked and not blended, whatever filter the pixels went through.
void StretchAlpha(const TKVBitmap& source, TKVBitmap& target) {
  if (!source.HasAlphaChannel() || target.IsEmpty()) return;
  std::vector<int32_t> xs = NearestMap(target.Width(), source.Width());
  for (int32_t y = 0; y < target.Height(); ++y) {
    const uint8_t* from = source.AlphaScanline(NearestIndex(y, target.Height(), source.Height()));
    uint8_t* to = target.AlphaScanline(y);
    for (int32_t x = 0; x < target.Width(); ++x) to[x] = from[xs[size_t(x)]];
  }
}

TKVBitmap EmptyLike(const TKVBitmap& source, TKVPixelFormat format, int32_t width, int32_t height) {
  TKVBitmap target;
  // An image that never had pixels stays without a format.
  if (format != kvNone)
    target.Allocate(width, height, format, -1, source.HasAlphaChannel() ? 0 : 255);
  return target;
}

// One source sample and its share; the shares of one target index add up to 1, apart from
// rounding.
struct TContributor {
  int32_t index;
  float weight;
};
using TContributors = std::vector<std::vector<TContributor>>;

// The box counts samples up to half a unit away, both edges included. Any other filter is a
// triangle falling to zero at distance 1.
float Kernel(TKVResampleFilter filter, float t) {
  t = std::fabs(t);
  if (filter == rfBox) return t <= 0.5f ? 1.0f : 0.0f;
  return t < 1.0f ? 1.0f - t : 0.0f;
}

// Weights of the source samples for each target index of one axis.
TContributors Contributors(int32_t targetSize, int32_t sourceSize, TKVResampleFilter filter) {
  // Halving 4 samples to 2 with a widened triangle puts index 0 at centre 1 with support 2.
  // Positions -1 to 2 weigh 0.25, 0.75, 0.75 and 0.25, which divided by their sum give 0.125,
  // 0.375, 0.375 and 0.125. rfFastLinear keeps its width and takes samples 0 and 1 at 0.5 each.
  double scale = double(targetSize) / sourceSize;
  // Shrinking widens the kernel, except for the fast filter which always takes two taps.
  double stretch = (filter != rfFastLinear && scale < 1.0) ? scale : 1.0;
  double support = (filter == rfBox ? 0.5 : 1.0) / stretch;
  TContributors all(static_cast<size_t>(targetSize));
  for (int32_t i = 0; i < targetSize; ++i) {
    double centre = (i + 0.5) / scale;
    int32_t first = static_cast<int32_t>(std::floor(centre - support));
    int32_t last = static_cast<int32_t>(std::ceil(centre + support));
    std::vector<TContributor>& list = all[size_t(i)];
    float sum = 0;
    for (int32_t j = first; j <= last; ++j) {
      float w = Kernel(filter, static_cast<float>((j + 0.5 - centre) * stretch));
      if (w <= 0) continue;
      // Positions beyond the image repeat the edge sample. An index may then occur twice in a
      // list, which does no harm because the weights are simply added up.
      list.push_back({std::clamp(j, 0, sourceSize - 1), w});
      sum += w;
    }
    // Keeps the division below from dividing by zero: with no weight at all, the nearest sample
    // counts in full.
    if (sum <= 0) {
      list.assign(1, {NearestIndex(i, targetSize, sourceSize), 1.0f});
      continue;
    }
    for (TContributor& c : list) c.weight /= sum;
  }
  return all;
}

// Samples of a row as numbers: bytes for 8-bit formats, words for 16-bit ones.
void LoadSamples(const uint8_t* row, bool words, size_t count, float* out) {
  for (size_t i = 0; i < count; ++i)
    out[i] = words ? kvimage::LoadWord(row + 2 * i) : static_cast<float>(row[i]);
}

// Rounding errors in the weights can carry a sum slightly out of range, and converting such a
// float to an integer is undefined, so it is clamped first.
void StoreSamples(const float* samples, bool words, size_t count, uint8_t* row) {
  float top = words ? 65535.0f : 255.0f;
  for (size_t i = 0; i < count; ++i) {
    float v = std::clamp(std::round(samples[i]), 0.0f, top);
    if (words)
      kvimage::StoreWord(row + 2 * i, static_cast<uint16_t>(v));
    else
      row[i] = static_cast<uint8_t>(v);
  }
}

}  // namespace

TKVResampleFilter DefaultResampleFilter() { return gDefaultFilter; }

void SetDefaultResampleFilter(TKVResampleFilter Filter) { gDefaultFilter = Filter; }

TKVBitmap StretchNearest(const TKVBitmap& Source, int32_t NewWidth, int32_t NewHeight) {
  TKVBitmap target = EmptyLike(Source, Source.PixelFormat(), NewWidth, NewHeight);
  if (Source.IsEmpty() || target.IsEmpty()) return target;
  std::vector<int32_t> xs = NearestMap(NewWidth, Source.Width());
  int32_t bpp = Source.BitsPerPixel();
  // Comes out as 0 for 1-bit images, which take the branch that does not use it.
  size_t bytes = static_cast<size_t>(bpp / 8);
  for (int32_t y = 0; y < NewHeight; ++y) {
    const uint8_t* from = Source.Scanline(NearestIndex(y, NewHeight, Source.Height()));
    uint8_t* to = target.Scanline(y);
    if (bpp == 1) {
      // The loop only sets bits, so the row must start out black.
      std::memset(to, 0, static_cast<size_t>(target.RowLen()));
      for (int32_t x = 0; x < NewWidth; ++x) {
        int32_t sx = xs[size_t(x)];
        if (from[sx >> 3] & (0x80 >> (sx & 7))) to[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    } else {
      for (int32_t x = 0; x < NewWidth; ++x)
        std::memcpy(to + size_t(x) * bytes, from + size_t(xs[size_t(x)]) * bytes, bytes);
    }
  }
  StretchAlpha(Source, target);
  return target;
}

TKVBitmap Resample(const TKVBitmap& Source, int32_t NewWidth, int32_t NewHeight,
                   TKVResampleFilter Filter) {
  // Means of black and white need grey levels, so a 1-bit source is turned into 8-bit grey first
  // and the result stays kv8g.
  if (Source.PixelFormat() == kv1g) {
    TKVBitmap grey = Source;
    grey.SetPixelFormat(kv8g);
    return Resample(grey, NewWidth, NewHeight, Filter);
  }
  TKVBitmap target = EmptyLike(Source, Source.PixelFormat(), NewWidth, NewHeight);
  if (Source.IsEmpty() || target.IsEmpty()) return target;

  TKVPixelFormat format = Source.PixelFormat();
  bool words = format == kv16g || format == kv48RGB;
  size_t channels = (format == kv24RGB || format == kv48RGB) ? 3 : 1;
  TContributors columns = Contributors(NewWidth, Source.Width(), Filter);
  TContributors rows = Contributors(NewHeight, Source.Height(), Filter);

  size_t sourceCount = size_t(Source.Width()) * channels;
  size_t targetCount = size_t(NewWidth) * channels;
  // The blend is as wide as the source, since columns are only reduced after the rows have been
  // combined.
  std::vector<float> line(sourceCount), blended(sourceCount), out(targetCount);
  for (int32_t y = 0; y < NewHeight; ++y) {
    // Blend the source rows of this target row, then the columns of the blend.
    std::fill(blended.begin(), blended.end(), 0.0f);
    for (const TContributor& r : rows[size_t(y)]) {
      LoadSamples(Source.Scanline(r.index), words, sourceCount, line.data());
      for (size_t i = 0; i < sourceCount; ++i) blended[i] += r.weight * line[i];
    }
    for (int32_t x = 0; x < NewWidth; ++x) {
      for (size_t c = 0; c < channels; ++c) {
        float v = 0;
        // Each channel is blended apart, in the order it is stored, so blue-green-red and
        // red-green-blue rows need no special case.
        for (const TContributor& col : columns[size_t(x)])
          v += col.weight * blended[size_t(col.index) * channels + c];
        out[size_t(x) * channels + c] = v;
      }
    }
    StoreSamples(out.data(), words, targetCount, target.Scanline(y));
  }
  StretchAlpha(Source, target);
  return target;
}
