/*
 * Turns a BMP or PNG file into an array of 16-bit RGB pixels and looks colours up in it by
 * physical position. LoadGlassImage and CheckGlassImage both go through ReadGlassImage, which
 * tells the format by the first bytes and hands over to ReadBmp or ReadPng. Both readers bound the
 * size before they allocate the pixels, and take the resolution from the caller, else from the
 * file, else from a default. Failures come back as texts, and the two public functions turn
 * exceptions into such texts too.
 */
#include "sources/virtual/device/glass.h"

#ifndef KORVEL_BMP_ONLY
#include <png.h>
#endif

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace vscan {

namespace {

constexpr int32_t kMaxSide = 100000;
// Enough for a letter page at 1200 dpi; each pixel takes six bytes.
constexpr int64_t kMaxPixels = 150'000'000;
constexpr Fixed kDefaultDpi = Fixed::FromInt(300);

// Both sides arrive as 64-bit numbers because two sides of kMaxSide multiply to 10,000,000,000,
// which 32 bits cannot hold.
std::optional<Error> CheckPixels(int64_t width, int64_t height) {
  if (width * height <= kMaxPixels) return std::nullopt;
  return Error{"image of " + std::to_string(width) + "x" + std::to_string(height) +
               " pixels is larger than " + std::to_string(kMaxPixels) + " pixels"};
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// 257 is 65535 / 255, so 0 stays 0, 128 becomes 32896 and 255 becomes 65535 without rounding.
uint16_t Widen(uint8_t v) { return static_cast<uint16_t>(v * 257); }

// Pixels per metre to dots per inch, or the fallback when not given or
// beyond what a resolution can hold.
Fixed DpiFromPerMetre(uint32_t perMetre, Fixed fallback) {
  // An inch is 254 / 10000 of a metre; 65536 scales to Fixed and 5000 rounds. For 11811 per metre
  // this gives 19660761, just under the 19660800 of 300 dpi. A field of 0 ends in the fallback.
  const int64_t raw = (int64_t{perMetre} * 254 * 65536 + 5000) / 10000;
  if (raw <= 0 || raw > INT32_MAX) return fallback;
  return Fixed::FromRaw(static_cast<int32_t>(raw));
}

Result<std::shared_ptr<const GlassImage>> ReadBmp(const std::vector<uint8_t>& file, Fixed dpi) {
  // The 14-byte file header and the 40-byte info header, so the fixed fields read below are all
  // present.
  if (file.size() < 54) return Error{"BMP file is truncated"};
  const uint8_t* info = file.data() + 14;
  const uint32_t bitsOffset = Le32(file.data() + 10);
  const uint32_t infoSize = Le32(info);
  const auto width = static_cast<int32_t>(Le32(info + 4));
  const auto rawHeight = static_cast<int32_t>(Le32(info + 8));
  const uint16_t bitCount = Le16(info + 14);
  const uint32_t compression = Le32(info + 16);
  uint32_t colours = Le32(info + 32);
  // A negative height marks rows stored top-down. Its lower bound also keeps out INT32_MIN, which
  // could not be negated below.
  if (infoSize < 40 || width <= 0 || rawHeight == 0 || width > kMaxSide || rawHeight > kMaxSide ||
      rawHeight < -kMaxSide) {
    return Error{"BMP header is not valid"};
  }
  if (compression != 0 || (bitCount != 8 && bitCount != 24)) {
    return Error{"only uncompressed 8-bit and 24-bit BMP files are supported"};
  }
  const bool bottomUp = rawHeight > 0;
  const int32_t height = bottomUp ? rawHeight : -rawHeight;
  if (auto tooLarge = CheckPixels(width, height)) return *tooLarge;
  if (bitCount == 8 && (colours == 0 || colours > 256)) colours = 256;
  const size_t tableOffset = 14 + size_t{infoSize};
  const size_t tableEnd = tableOffset + (bitCount == 8 ? 4 * size_t{colours} : 0);
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16
  // bytes.
  const size_t stride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
  if (tableEnd > file.size()) return Error{"BMP file is truncated"};
  if (bitsOffset < tableEnd) return Error{"BMP pixel data starts inside its header"};
  // The offset is compared first so that the subtraction after it cannot wrap below zero.
  if (bitsOffset > file.size() || stride * height > file.size() - bitsOffset) {
    return Error{"BMP file is truncated"};
  }
  std::vector<Rgb16> pixels(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = file.data() + bitsOffset + stride * (bottomUp ? height - 1 - y : y);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* bgr = row + 3 * x;
      if (bitCount == 8) {
        // The table may have fewer than 256 entries, and a larger index would read pixel data or
        // bytes past the file as a colour.
        if (row[x] >= colours) return Error{"BMP pixel refers past the colour table"};
        bgr = file.data() + tableOffset + 4 * size_t{row[x]};
      }
      pixels[static_cast<size_t>(y) * width + x] =
          Rgb16{Widen(bgr[2]), Widen(bgr[1]), Widen(bgr[0])};
    }
  }
  // The caller's dpi wins on both axes. Without it, y falls back to the value x got, so a file
  // that gives only x has square pixels.
  const Fixed dpiX = dpi.raw > 0 ? dpi : DpiFromPerMetre(Le32(info + 24), kDefaultDpi);
  const Fixed dpiY = dpi.raw > 0 ? dpi : DpiFromPerMetre(Le32(info + 28), dpiX);
  return std::shared_ptr<const GlassImage>(
      std::make_shared<GlassImage>(width, height, dpiX, dpiY, std::move(pixels)));
}

#ifndef KORVEL_BMP_ONLY
// Owns the libpng structures and the file, so each return from ReadPng releases them, the one
// after a libpng error included.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  ~PngReader() {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

void SamplesOf(const std::vector<Rgb16>& pixels, size_t first, size_t width,
               std::vector<uint16_t>& row) {
  for (size_t x = 0; x < width; ++x) {
    const Rgb16& p = pixels[first + x];
    row[3 * x] = p.r;
    row[3 * x + 1] = p.g;
    row[3 * x + 2] = p.b;
  }
}

// Appends the row when it is new, else writes it over the one stored.
void StoreRow(const std::vector<uint16_t>& row, size_t first, size_t width,
              std::vector<Rgb16>& pixels) {
  for (size_t x = 0; x < width; ++x) {
    const Rgb16 p{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    if (first + x == pixels.size()) {
      pixels.push_back(p);
    } else {
      pixels[first + x] = p;
    }
  }
}

// libpng requires that an error handler does not return. This one jumps to the setjmp in ReadPng.
[[noreturn]] void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// With `decode` false, the file is read up to its layout only and no image is made.
Result<std::shared_ptr<const GlassImage>> ReadPng(const std::string& path, Fixed dpi, bool decode) {
  PngReader r;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) return Error{"cannot open " + path};
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarning);
  if (!r.png) return Error{"out of memory"};
  r.info = png_create_info_struct(r.png);
  if (!r.info) return Error{"out of memory"};
  std::vector<uint16_t> row;
  std::vector<Rgb16> pixels;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  // A libpng error further down comes back here with a nonzero value. The vectors are declared
  // above this line because a jump out of their scope would skip their destructors.
  if (setjmp(png_jmpbuf(r.png))) return Error{"PNG file is not valid"};
  png_init_io(r.png, r.file);
  png_read_info(r.png, r.info);
  width = png_get_image_width(r.png, r.info);
  height = png_get_image_height(r.png, r.info);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    return Error{"PNG size is not supported"};
  }
  if (auto tooLarge = CheckPixels(width, height)) return *tooLarge;
  // These calls bring every kind of PNG to three 16-bit samples per pixel: palettes and low depths
  // expanded, grey repeated, alpha dropped. The swap turns PNG's big-endian samples into
  // little-endian ones.
  png_set_expand(r.png);
  png_set_gray_to_rgb(r.png);
  png_set_strip_alpha(r.png);
  png_set_expand_16(r.png);
  png_set_swap(r.png);
  const int passes = png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  // The row buffer is sized for six bytes per pixel, so a longer row would be written past its
  // end.
  if (png_get_rowbytes(r.png, r.info) != size_t{width} * 6)
    return Error{"PNG layout is not supported"};
  if (!decode) return std::shared_ptr<const GlassImage>();
  // Reserved, not filled: the pages are taken as the first pass's rows arrive.
  pixels.reserve(size_t{width} * height);
  row.resize(size_t{width} * 3);
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      const size_t first = size_t{y} * width;
      // Later passes add their pixels to what the earlier ones left.
      if (pass > 0) SamplesOf(pixels, first, width, row);
      // A pass of an interlaced file writes just its own pixels into row. What the first pass
      // leaves unset is overwritten by the later passes.
      png_read_row(r.png, reinterpret_cast<png_bytep>(row.data()), nullptr);
      StoreRow(row, first, width, pixels);
    }
  }
  png_uint_32 resX = 0;
  png_uint_32 resY = 0;
  int unit = 0;
  if (!png_get_pHYs(r.png, r.info, &resX, &resY, &unit) || unit != PNG_RESOLUTION_METER) {
    resX = 0;
    resY = 0;
  }
  const Fixed dpiX = dpi.raw > 0 ? dpi : DpiFromPerMetre(resX, kDefaultDpi);
  const Fixed dpiY = dpi.raw > 0 ? dpi : DpiFromPerMetre(resY, dpiX);
  return std::shared_ptr<const GlassImage>(std::make_shared<GlassImage>(
      static_cast<int32_t>(width), static_cast<int32_t>(height), dpiX, dpiY, std::move(pixels)));
}

#endif

// The content decides the format, not the file name. `decode` matters for a PNG only; a BMP is
// converted whole in either case.
Result<std::shared_ptr<const GlassImage>> ReadGlassImage(const std::string& path, Fixed dpi,
                                                         [[maybe_unused]] bool decode) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot open " + path};
  std::array<char, 8> magic{};
  in.read(magic.data(), magic.size());
  if (in.gcount() >= 2 && magic[0] == 'B' && magic[1] == 'M') {
    in.seekg(0);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    return ReadBmp(file, dpi);
  }
#ifndef KORVEL_BMP_ONLY
  if (in.gcount() == 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(magic.data()), 0, 8) == 0) {
    return ReadPng(path, dpi, decode);
  }
#else
  return Error{path + " is not a BMP file, the only glass image this build reads"};
#endif
  return Error{path + " is neither a BMP nor a PNG file"};
}

}  // namespace

GlassImage::GlassImage(int32_t width, int32_t height, Fixed dpiX, Fixed dpiY,
                       std::vector<Rgb16> pixels)
    : fWidth(width), fHeight(height), fDpiX(dpiX), fDpiY(dpiY), fPixels(std::move(pixels)) {}

// Two factors in 1/65536 multiply to units of 1/2^32, so the shift leaves whole pixels. Half an
// inch at 300 dpi is 32768 * 19660800 >> 32 = 150.
Rgb16 GlassImage::At(int64_t x, int64_t y) const {
  constexpr Rgb16 kWhite{65535, 65535, 65535};
  if (x < 0 || y < 0) return kWhite;
  const int64_t px = x * fDpiX.raw >> 32;
  const int64_t py = y * fDpiY.raw >> 32;
  if (px < 0 || py < 0 || px >= fWidth || py >= fHeight) return kWhite;
  return fPixels[static_cast<size_t>(py * fWidth + px)];
}

// Uses the arithmetic of At; the two must stay alike, or a pixel taken through Row would differ
// from the one At returns.
int32_t GlassImage::ColumnAt(int64_t x) const {
  if (x < 0) return -1;
  const int64_t px = x * fDpiX.raw >> 32;
  return px >= 0 && px < fWidth ? static_cast<int32_t>(px) : -1;
}

int32_t GlassImage::RowAt(int64_t y) const {
  if (y < 0) return -1;
  const int64_t py = y * fDpiY.raw >> 32;
  return py >= 0 && py < fHeight ? static_cast<int32_t>(py) : -1;
}

// Whatever goes wrong, out of memory included, costs this image only.
Result<std::shared_ptr<const GlassImage>> LoadGlassImage(const std::string& path, Fixed dpi) {
  try {
    return ReadGlassImage(path, dpi, true);
  } catch (const std::exception& e) {
    return Error{path + ": " + e.what()};
  }
}

std::optional<std::string> CheckGlassImage(const std::string& path) {
  try {
    // For a PNG the result holds a null image, which still counts as success; only the error is
    // looked at.
    auto checked = ReadGlassImage(path, Fixed{}, false);
    if (!checked) return checked.error();
    return std::nullopt;
  } catch (const std::exception& e) {
    return path + ": " + e.what();
  }
}

}  // namespace vscan
