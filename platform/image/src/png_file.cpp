/*
 * Decodes a PNG file with libpng into a bitmap and returns what the file says about its depth,
 * channels, resolution and palette. A reader serves one file: it takes the header, picks a pixel
 * format, sets libpng's transforms to match, allocates the bitmap and then reads the pixels,
 * straight into the scanlines or, with alpha, through a row buffer. Each libpng step that can fail
 * sits in a small function that returns false after a long jump. Check turns that into an
 * exception carrying the message that the error handler left in the shared state.
 */
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "file_readers.h"
#include "image/image_error.h"
#include "image/image_limits.h"
#include "pixel_access.h"

namespace kvimage {
namespace {

// libpng reports errors by a long jump; the functions that set the jump
// target hold no objects with destructors, so nothing is skipped.
struct TPngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Stays empty until OnPngError fills it, which is how Check knows whether there is a message to
  // show.
  char error[256] = "";
};

// The error pointer is the state handed over when the read structure was created. libpng requires
// that this handler does not return, hence the jump. A long message is cut to the buffer.
void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<TPngState*>(png_get_error_ptr(png));
  std::snprintf(state->error, sizeof state->error, "PNG: %s", message);
  png_longjmp(png, 1);
}

// An empty handler keeps libpng from printing warnings to the standard error stream.
void OnPngWarning(png_structp, png_const_charp) {}

// The jump target is set anew in this and each later step, because jumping into a function that
// has already returned is undefined.
bool ReadInfo(TPngState& s, FILE* file) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_init_io(s.png, file);
  png_read_info(s.png, s.info);
  return true;
}

// Sets the transforms for the target layout; returns the row size they give
// and the number of interlace passes.
bool Transform(TPngState& s, bool wantAlpha, size_t& rowBytes, int& passes) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_byte colorType = png_get_color_type(s.png, s.info);
  png_byte depth = png_get_bit_depth(s.png, s.info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
  // Grey of 2 and 4 bits is scaled to the full 8-bit range, so a 4-bit 15 becomes 255. 1-bit grey
  // stays packed for kv1g unless alpha is wanted, because the alpha sample needs whole bytes
  // beside it.
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8 && (depth > 1 || wantAlpha))
    png_set_expand_gray_1_2_4_to_8(s.png);
  // Transparency given as a single colour or per palette entry becomes an ordinary alpha sample,
  // so the reading code has one case to handle.
  if (wantAlpha && png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
  // 16-bit colour stays red, green, blue in native words; 8-bit colour becomes blue, green, red.
  if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(s.png);
  // The palette type carries the colour bit as well, so expanded palette images are also turned to
  // blue, green, red.
  if ((colorType & PNG_COLOR_MASK_COLOR) && depth <= 8) png_set_bgr(s.png);
  // Gives 7 for an interlaced file and 1 otherwise. It has to come before the update below, which
  // fixes the transforms; only then does the row size describe the converted rows.
  passes = png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  rowBytes = png_get_rowbytes(s.png, s.info);
  return true;
}

// png_read_image runs all interlace passes itself, so this path needs no pass count.
bool ReadRows(TPngState& s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_image(s.png, rows);
  png_read_end(s.png, nullptr);
  return true;
}

// With no display row given, a pass writes only its own pixels and leaves the others in the buffer
// untouched. ReadWithAlpha relies on that.
bool ReadRow(TPngState& s, png_bytep row) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_row(s.png, row, nullptr);
  return true;
}

bool ReadEnd(TPngState& s) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_end(s.png, nullptr);
  return true;
}

struct TFileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// libpng keeps a pointer to fState from the constructor on, so a reader must stay where it was
// built and cannot be copied.
class TPngReader {
 public:
  explicit TPngReader(const std::string& path) : fFile(std::fopen(path.c_str(), "rb")) {
    if (!fFile) throw EKVImageError("Cannot open PNG file \"" + path + "\"");
    fState.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &fState, OnPngError, OnPngWarning);
    if (fState.png) fState.info = png_create_info_struct(fState.png);
    // A constructor that throws gets no destructor call, so the structures are freed here; fFile
    // closes itself.
    if (!fState.info) {
      png_destroy_read_struct(&fState.png, &fState.info, nullptr);
      throw EKVImageError("PNG: out of memory");
    }
  }
  TPngReader(const TPngReader&) = delete;
  TPngReader& operator=(const TPngReader&) = delete;
  // The libpng structures go first; the file they read from is closed afterwards with the members.
  ~TPngReader() { png_destroy_read_struct(&fState.png, &fState.info, nullptr); }

  TFileInfo Read(TKVBitmap& bitmap) {
    Check(ReadInfo(fState, fFile.get()));
    png_uint_32 width = png_get_image_width(fState.png, fState.info);
    png_uint_32 height = png_get_image_height(fState.png, fState.info);
    png_byte colorType = png_get_color_type(fState.png, fState.info);
    png_byte depth = png_get_bit_depth(fState.png, fState.info);
    bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 ||
                 png_get_valid(fState.png, fState.info, PNG_INFO_tRNS) != 0;
    CheckImagePixels(width, height);

    TFileInfo image;
    // Depth and channels are taken before Transform, so they describe the file and not the bitmap:
    // a 4-bit palette image reports 4 and 1 although its pixels become kv24RGB.
    image.bitsPerSample = depth;
    image.samplesPerPixel = png_get_channels(fState.png, fState.info);
    ReadResolution(image);
    ReadPalette(image, colorType);

    TKVPixelFormat format = FormatOf(colorType, depth, alpha);
    size_t rowBytes = 0;
    int passes = 1;
    Check(Transform(fState, alpha, rowBytes, passes));
    bitmap.AllocateForWriting(int32_t(width), int32_t(height), format, alpha);
    if (alpha)
      ReadWithAlpha(bitmap, rowBytes, passes);
    else
      ReadDirect(bitmap, rowBytes);
    return image;
  }

 private:
  void Check(bool ok) const {
    if (!ok) throw EKVImageError(fState.error[0] ? fState.error : "PNG: cannot read the file");
  }

  // Must agree with the transforms set in Transform. A 4-bit palette gives kv24RGB, 1-bit grey
  // gives kv1g, and the same grey with transparency gives kv8g.
  static TKVPixelFormat FormatOf(png_byte colorType, png_byte depth, bool alpha) {
    if (colorType & PNG_COLOR_MASK_COLOR) return depth == 16 ? kv48RGB : kv24RGB;
    if (depth == 16) return kv16g;
    return depth == 1 && !alpha ? kv1g : kv8g;
  }

  void ReadResolution(TFileInfo& image) const {
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    // Without metres as the unit, the two numbers only state the shape of a pixel, so the
    // resolution fields are left alone.
    if (png_get_pHYs(fState.png, fState.info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
      image.dpiX = DpiFromUnits(x, 0.0254);
      image.dpiY = DpiFromUnits(y, 0.0254);
    }
  }

  // The palette is kept for information, as the pixels are expanded to colours. libpng owns the
  // array, so the entries are copied.
  void ReadPalette(TFileInfo& image, png_byte colorType) const {
    png_colorp palette = nullptr;
    int count = 0;
    if (colorType != PNG_COLOR_TYPE_PALETTE ||
        !png_get_PLTE(fState.png, fState.info, &palette, &count))
      return;
    for (int i = 0; i < count; ++i)
      image.colorMap.push_back({palette[i].red, palette[i].green, palette[i].blue});
  }

  // A scanline may be longer than the PNG row, but a longer PNG row would be written past its end.
  // The pointer list lives here and not in ReadRows, which the long jump may leave.
  void ReadDirect(TKVBitmap& bitmap, size_t rowBytes) {
    if (rowBytes > size_t(bitmap.RowLen())) throw EKVImageError("PNG: unexpected row size");
    std::vector<png_bytep> rows(size_t(bitmap.Height()));
    for (int32_t y = 0; y < bitmap.Height(); ++y) rows[size_t(y)] = bitmap.Scanline(y);
    Check(ReadRows(fState, rows.data()));
  }

  // Reads interleaved samples with alpha and splits them into pixels and
  // alpha plane, row by row. A pass of an interlaced image adds its pixels
  // to the row as the earlier passes left it, joined again from the image.
  void ReadWithAlpha(TKVBitmap& bitmap, size_t rowBytes, int passes) {
    bool words = bitmap.PixelFormat() == kv16g || bitmap.PixelFormat() == kv48RGB;
    size_t colourSamples =
        bitmap.PixelFormat() == kv24RGB || bitmap.PixelFormat() == kv48RGB ? 3 : 1;
    size_t sampleBytes = words ? 2 : 1;
    size_t pixelBytes = (colourSamples + 1) * sampleBytes;
    // The size must match exactly, since pixels are found by multiplication. For kv48RGB a pixel
    // has (3 + 1) * 2 = 8 bytes, 6 of colour and then 2 of alpha, so a row of 10 pixels takes 80.
    if (rowBytes != size_t(bitmap.Width()) * pixelBytes)
      throw EKVImageError("PNG: unexpected row size");
    size_t colourBytes = colourSamples * sampleBytes;
    auto split = [&](const uint8_t* from, int32_t y) {
      uint8_t* to = bitmap.Scanline(y);
      uint8_t* alpha = bitmap.AlphaScanline(y);
      for (int32_t x = 0; x < bitmap.Width(); ++x) {
        const uint8_t* p = from + size_t(x) * pixelBytes;
        std::memcpy(to + size_t(x) * colourBytes, p, colourBytes);
        alpha[x] = words ? HighByte(LoadWord(p + colourBytes)) : p[colourBytes];
      }
    };
    // The alpha plane keeps 8 bits: a 16-bit alpha sample joins as its high
    // byte twice, which the next pass leaves as it was.
    auto join = [&](int32_t y, uint8_t* to) {
      const uint8_t* from = bitmap.Scanline(y);
      const uint8_t* alpha = bitmap.AlphaScanline(y);
      for (int32_t x = 0; x < bitmap.Width(); ++x) {
        uint8_t* p = to + size_t(x) * pixelBytes;
        std::memcpy(p, from + size_t(x) * colourBytes, colourBytes);
        if (words)
          p[colourBytes] = p[colourBytes + 1] = alpha[x];
        else
          p[colourBytes] = alpha[x];
      }
    };
    std::vector<uint8_t> row(rowBytes);
    for (int pass = 0; pass < passes; ++pass) {
      for (int32_t y = 0; y < bitmap.Height(); ++y) {
        // The one buffer serves all rows, so from the second pass on it must be refilled with this
        // row's pixels, or split would store those of the row before.
        if (pass > 0) join(y, row.data());
        Check(ReadRow(fState, row.data()));
        split(row.data(), y);
      }
    }
    Check(ReadEnd(fState));
  }

  std::unique_ptr<FILE, TFileCloser> fFile;
  TPngState fState;
};

}  // namespace

TFileInfo ReadPNG(const std::string& path, TKVBitmap& out) { return TPngReader(path).Read(out); }

}  // namespace kvimage
