/*
 * Decodes a TIFF file into a bitmap through libtiff and throws EKVImageError, with libtiff's own
 * reason where there is one, when a step fails. The header is read and its sizes are checked
 * first, then the resolution, and only then are pixels decoded. Plain grey, RGB and palette images
 * stored in strips are read row by row at their own depth or expanded to 24-bit colour. The others
 * go through libtiff's RGBA conversion, in chunks of rows. The error text is shared by all steps,
 * so a step clears it before calling libtiff.
 */
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "file_readers.h"
#include "image/image_error.h"
#include "image/image_limits.h"
#include "pixel_access.h"

namespace kvimage {
namespace {

// The first error libtiff reports since the current step began. libtiff
// reports trouble it recovers from too, so only a step that fails uses it.
struct TTiffErrors {
  std::string first;
};

// fmt is libtiff's own printf format for the arguments in ap.
[[gnu::format(printf, 4, 0)]] int OnTiffError(TIFF*, void* user, const char* module,
                                              const char* fmt, va_list ap) {
  auto* errors = static_cast<TTiffErrors*>(user);
  // Later errors of the same step are dropped, since they tend to be consequences of the first.
  if (errors->first.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    errors->first = std::string(module ? module : "TIFF") + ": " + text;
  }
  // A nonzero result tells libtiff the error is dealt with, so its global handler is not called as
  // well.
  return 1;
}

// Warnings are swallowed: returning 1 keeps them from the global handler too.
int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TTiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct TOptionsFreer {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

struct TTiffLayout {
  uint32_t width = 0, height = 0;
  // These values stand when a tag is absent. Photometric is read without a libtiff default, so a
  // file lacking it counts as white-is-zero.
  uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = PHOTOMETRIC_MINISWHITE;
  uint16_t planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
  bool tiled = false;
  uint32_t rowsPerBlock = 0;  // rows of one strip or one row of tiles
};

// Ends an RGBA reading however it is left.
class TRGBAImage {
 public:
  TRGBAImage() = default;
  TRGBAImage(const TRGBAImage&) = delete;
  TRGBAImage& operator=(const TRGBAImage&) = delete;
  ~TRGBAImage() {
    if (fBegun) TIFFRGBAImageEnd(&fImage);
  }
  // Only a successful begin is recorded, so the destructor does not end an image that was never
  // set up. The 1 makes libtiff stop at the first read error.
  bool Begin(TIFF* tif, char* why) { return fBegun = TIFFRGBAImageBegin(&fImage, tif, 1, why); }
  TIFFRGBAImage& operator*() { return fImage; }
  TIFFRGBAImage* operator->() { return &fImage; }

 private:
  TIFFRGBAImage fImage{};
  bool fBegun = false;
};

class TTiffReader {
 public:
  explicit TTiffReader(const std::string& path) : fPath(path) {
    // The options are needed only for the open call. The handler keeps a pointer to fErrors, so
    // the reader must stay where it was built.
    std::unique_ptr<TIFFOpenOptions, TOptionsFreer> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnTiffError, &fErrors);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnTiffWarning, nullptr);
    // Read, not mapped ("m"): a mapped file is counted whole in the process's
    // memory, and one cut short while it is read would end the process.
    fTif.reset(TIFFOpenExt(path.c_str(), "rm", options.get()));
    if (!fTif) Fail("Cannot open TIFF file \"" + path + "\"");
  }

  // CheckSizes has to come before either reading path, because both allocate from the header's
  // width and height.
  TFileInfo Read(TKVBitmap& bitmap) {
    TTiffLayout l = Layout();
    CheckSizes(l);
    TFileInfo image;
    image.bitsPerSample = l.bitsPerSample;
    image.samplesPerPixel = l.samplesPerPixel;
    ReadResolution(image);
    TKVPixelFormat direct = DirectFormat(l);
    if (direct != kvNone)
      ReadScanlines(l, direct, image, bitmap);
    else
      ReadAsRGBA(l, bitmap);
    return image;
  }

 private:
  // Raises what, followed by libtiff's reason when it gave one in this step.
  [[noreturn]] void Fail(const std::string& what) const {
    throw EKVImageError(fErrors.first.empty() ? what : what + ": " + fErrors.first);
  }
  // Without this, Fail could blame an earlier error that libtiff had recovered from.
  void BeginStep() { fErrors.first.clear(); }

  TTiffLayout Layout() {
    TTiffLayout l;
    TIFF* tif = fTif.get();
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric);
    l.tiled = TIFFIsTiled(tif) != 0;
    if (l.tiled)
      TIFFGetField(tif, TIFFTAG_TILELENGTH, &l.rowsPerBlock);
    else
      TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &l.rowsPerBlock);
    // An absent rows-per-strip tag reads as 4294967295, meaning one strip for the whole image; at
    // height 600 it becomes 600. The lower bound of 1 keeps ReadAsRGBA from dividing by zero.
    l.rowsPerBlock = std::clamp<uint32_t>(l.rowsPerBlock, 1, std::max<uint32_t>(l.height, 1));
    // The bitmap takes signed 32-bit sizes, so larger ones are refused before the casts further
    // on.
    if (l.width == 0 || l.height == 0 || l.width > INT32_MAX || l.height > INT32_MAX)
      throw EKVImageError("Invalid TIFF image size " + std::to_string(l.width) + "x" +
                          std::to_string(l.height));
    return l;
  }

  // Everything the header promises is weighed before memory is taken.
  void CheckSizes(const TTiffLayout& l) const {
    CheckImagePixels(l.width, l.height);
    if (l.compression != COMPRESSION_NONE) return;
    // However the rows are laid out, uncompressed they hold at least this much.
    uint64_t rowBytes = (uint64_t{l.width} * l.bitsPerSample * l.samplesPerPixel + 7) / 8;
    std::error_code error;
    uint64_t fileSize = std::filesystem::file_size(fPath, error);
    // Dividing the file size avoids a product that could overflow. A 1000x1000 image of three
    // 8-bit samples needs 3000 bytes a row; a file of 2000000 bytes offers 2000, so it is refused.
    // If the size cannot be had, the check is skipped.
    if (!error && rowBytes > fileSize / l.height)
      throw EKVImageError("TIFF file too short: its uncompressed " + std::to_string(l.width) + "x" +
                          std::to_string(l.height) + " image needs more than the " +
                          std::to_string(fileSize) + " bytes of the file");
  }

  void ReadResolution(TFileInfo& image) {
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(fTif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    // Without an absolute unit the two values give only an aspect ratio, so the resolution is left
    // as it was.
    if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER) return;
    // An inch is 2.54 centimetres: 118.11 dots per centimetre are about 300 per inch.
    double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    if (TIFFGetField(fTif.get(), TIFFTAG_XRESOLUTION, &x)) image.dpiX = DpiFromUnits(x, perInch);
    if (TIFFGetField(fTif.get(), TIFFTAG_YRESOLUTION, &y)) image.dpiY = DpiFromUnits(y, perInch);
  }

  // The formats read row by row as stored; everything else goes through RGBA.
  static TKVPixelFormat DirectFormat(const TTiffLayout& l) {
    // ReadScanlines takes one row of interleaved samples at a time, which tiles and separate
    // colour planes do not offer.
    if (l.tiled || l.planar != PLANARCONFIG_CONTIG) return kvNone;
    bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    if (grey && l.samplesPerPixel == 1) {
      if (l.bitsPerSample == 1) return kv1g;
      if (l.bitsPerSample == 8) return kv8g;
      if (l.bitsPerSample == 16) return kv16g;
    }
    if (l.photometric == PHOTOMETRIC_RGB && l.samplesPerPixel == 3) {
      if (l.bitsPerSample == 8) return kv24RGB;
      if (l.bitsPerSample == 16) return kv48RGB;
    }
    bool packs = l.bitsPerSample == 1 || l.bitsPerSample == 2 || l.bitsPerSample == 4 ||
                 l.bitsPerSample == 8;
    // Palette indexes are looked up while reading, so the bitmap gets colours and not indexes. The
    // depths allowed here fit whole into a byte, which the index extraction depends on.
    if (l.photometric == PHOTOMETRIC_PALETTE && l.samplesPerPixel == 1 && packs) return kv24RGB;
    return kvNone;
  }

  std::vector<TKVRGB> ColorMap(uint16_t bitsPerSample) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    BeginStep();
    if (!TIFFGetField(fTif.get(), TIFFTAG_COLORMAP, &red, &green, &blue))
      Fail("TIFF palette image without a colour map");
    // One entry per possible index, 16 for 4 bits, so no index taken from a row can fall outside
    // the map. The entries are copied because libtiff owns the three arrays; their 16-bit values
    // are cut to the high byte.
    std::vector<TKVRGB> map(size_t{1} << bitsPerSample);
    for (size_t i = 0; i < map.size(); ++i)
      map[i] = {HighByte(red[i]), HighByte(green[i]), HighByte(blue[i])};
    return map;
  }

  void ReadScanlines(const TTiffLayout& l, TKVPixelFormat format, TFileInfo& image,
                     TKVBitmap& bitmap) {
    bool palette = l.photometric == PHOTOMETRIC_PALETTE;
    if (palette) image.colorMap = ColorMap(l.bitsPerSample);
    tmsize_t lineSize = TIFFScanlineSize(fTif.get());
    size_t needed = (size_t(l.width) * l.bitsPerSample * l.samplesPerPixel + 7) / 8;
    // The loops below read up to needed bytes of the line, so a shorter scanline must be refused
    // here.
    if (lineSize <= 0 || size_t(lineSize) < needed) Fail("Invalid TIFF scanline size");
    bitmap.AllocateForWriting(int32_t(l.width), int32_t(l.height), format, false);
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    // The grey formats hold 0 as black, so white-is-zero rows are flipped after copying.
    bool invert = l.photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t y = 0; y < l.height; ++y) {
      BeginStep();
      // Rows are asked for in rising order, since a compressed strip can only be decoded forwards.
      if (TIFFReadScanline(fTif.get(), line.data(), y, 0) < 0)
        Fail("Cannot read TIFF row " + std::to_string(y));
      uint8_t* to = bitmap.Scanline(int32_t(y));
      if (palette) {
        for (uint32_t x = 0; x < l.width; ++x) {
          // Indexes are packed from the most significant bit down. With 2 bits and x = 5, bit is
          // 10: byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3.
          uint32_t bit = x * l.bitsPerSample;
          uint32_t index =
              (line[bit / 8] >> (8 - l.bitsPerSample - bit % 8)) & ((1u << l.bitsPerSample) - 1);
          TKVRGB c = image.colorMap[index];
          WritePixel(to, kv24RGB, int32_t(x), Widen(c));
        }
      } else if (format == kv24RGB) {
        for (uint32_t x = 0; x < l.width; ++x) {
          const uint8_t* p = line.data() + 3 * x;
          WritePixel(to, kv24RGB, int32_t(x), Widen(TKVRGB{p[0], p[1], p[2]}));
        }
      } else {
        std::memcpy(to, line.data(), needed);
        // Flipping byte by byte suits all three grey depths: an 8-bit 10 becomes 245, and a 16-bit
        // v becomes 65535 - v.
        if (invert)
          for (size_t i = 0; i < needed; ++i) to[i] = uint8_t(~to[i]);
      }
    }
  }

  // Reads whole strips or rows of tiles at a time, so the raster stays a few
  // blocks tall and no block is decoded twice.
  void ReadAsRGBA(const TTiffLayout& l, TKVBitmap& bitmap) {
    char why[1024] = "";
    BeginStep();
    // libtiff puts the reason for a refusal into why, while errors from its handler are added by
    // Fail.
    if (!TIFFRGBAImageOK(fTif.get(), why)) Fail(std::string("TIFF image not readable: ") + why);
    TRGBAImage rgba;
    if (!rgba.Begin(fTif.get(), why)) Fail(std::string("TIFF image not readable: ") + why);
    // Makes the first raster row the top one; libtiff's default raster starts at the bottom.
    rgba->req_orientation = ORIENTATION_TOPLEFT;
    bool alpha = rgba->alpha != 0;
    bitmap.AllocateForWriting(int32_t(l.width), int32_t(l.height), kv24RGB, alpha);

    constexpr uint64_t kChunkPixels = uint64_t{1} << 22;
    // About 4 million pixels per chunk, in whole blocks. At width 1000 with 16 rows per block,
    // 4194304 / 16000 gives 262 blocks, or 4192 rows. A block larger than the limit gives 0, which
    // is raised to 1.
    uint64_t blocks = std::max<uint64_t>(1, kChunkPixels / (uint64_t{l.width} * l.rowsPerBlock));
    // As a multiple of the block height, it starts each chunk on a block boundary; only the last
    // chunk may be shorter.
    uint32_t chunk = uint32_t(std::min<uint64_t>(l.height, blocks * l.rowsPerBlock));
    // Not value-initialised: its pages are taken as libtiff writes them.
    std::unique_ptr<uint32_t[]> raster(new uint32_t[size_t(l.width) * chunk]);
    bool opaque = true;
    for (uint32_t top = 0; top < l.height; top += chunk) {
      uint32_t rows = std::min(chunk, l.height - top);
      rgba->row_offset = int(top);
      BeginStep();
      if (!TIFFRGBAImageGet(&*rgba, raster.get(), l.width, rows))
        Fail("Cannot read TIFF rows " + std::to_string(top) + " to " +
             std::to_string(top + rows - 1));
      // StoreRGBARow stands left of the && so that it still runs, and stores the row, once a
      // transparent pixel has been found.
      for (uint32_t r = 0; r < rows; ++r)
        opaque = StoreRGBARow(raster.get() + size_t(r) * l.width, bitmap, top + r) && opaque;
    }
    // An alpha channel that hides nothing is no transparency.
    if (alpha && opaque) bitmap.RemoveAlphaChannel();
  }

  // Returns whether every pixel of the row is opaque.
  static bool StoreRGBARow(const uint32_t* from, TKVBitmap& bitmap, uint32_t y) {
    uint8_t* to = bitmap.Scanline(int32_t(y));
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      // The bitmap's 24-bit pixels lie in memory as blue, green, red.
      to[3 * x] = uint8_t(TIFFGetB(from[x]));
      to[3 * x + 1] = uint8_t(TIFFGetG(from[x]));
      to[3 * x + 2] = uint8_t(TIFFGetR(from[x]));
    }
    // With no alpha plane there is nothing to store, and the row counts as opaque.
    if (!bitmap.HasAlphaChannel()) return true;
    bool opaque = true;
    uint8_t* alpha = bitmap.AlphaScanline(int32_t(y));
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      alpha[x] = uint8_t(TIFFGetA(from[x]));
      opaque = opaque && alpha[x] == 255;
    }
    return opaque;
  }

  std::string fPath;
  // Declared before fTif and so destroyed after it: errors libtiff reports while closing still
  // have somewhere to go.
  TTiffErrors fErrors;
  std::unique_ptr<TIFF, TTiffCloser> fTif;
};

}  // namespace

TFileInfo ReadTIFF(const std::string& path, TKVBitmap& out) { return TTiffReader(path).Read(out); }

}  // namespace kvimage
