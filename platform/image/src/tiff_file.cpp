#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "file_readers.h"
#include "image/image_error.h"
#include "pixel_access.h"

namespace kvimage {
namespace {

// The first error libtiff reports while the file is open.
struct TTiffErrors {
  std::string first;
};

// fmt is libtiff's own printf format for the arguments in ap.
[[gnu::format(printf, 4, 0)]] int OnTiffError(TIFF*, void* user, const char* module,
                                              const char* fmt, va_list ap) {
  auto* errors = static_cast<TTiffErrors*>(user);
  if (errors->first.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    errors->first = std::string(module ? module : "TIFF") + ": " + text;
  }
  return 1;
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TTiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct TOptionsFreer {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

struct TTiffLayout {
  uint32_t width = 0, height = 0;
  uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = PHOTOMETRIC_MINISWHITE;
  uint16_t planar = PLANARCONFIG_CONTIG;
  bool tiled = false;
};

class TTiffReader {
 public:
  explicit TTiffReader(const std::string& path) {
    std::unique_ptr<TIFFOpenOptions, TOptionsFreer> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnTiffError, &fErrors);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnTiffWarning, nullptr);
    fTif.reset(TIFFOpenExt(path.c_str(), "r", options.get()));
    if (!fTif) Fail("Cannot open TIFF file \"" + path + "\"");
  }

  TFileImage Read() {
    TTiffLayout l = Layout();
    TFileImage image;
    image.bitsPerSample = l.bitsPerSample;
    image.samplesPerPixel = l.samplesPerPixel;
    ReadResolution(image);
    TKVPixelFormat direct = DirectFormat(l);
    if (direct != kvNone)
      ReadScanlines(l, direct, image);
    else
      ReadAsRGBA(l, image);
    return image;
  }

 private:
  [[noreturn]] void Fail(const std::string& fallback) const {
    throw EKVImageError(fErrors.first.empty() ? fallback : fErrors.first);
  }

  TTiffLayout Layout() {
    TTiffLayout l;
    TIFF* tif = fTif.get();
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric);
    l.tiled = TIFFIsTiled(tif) != 0;
    if (l.width == 0 || l.height == 0 || l.width > INT32_MAX || l.height > INT32_MAX)
      Fail("Invalid TIFF image size");
    return l;
  }

  void ReadResolution(TFileImage& image) {
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(fTif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER) return;
    double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    if (TIFFGetField(fTif.get(), TIFFTAG_XRESOLUTION, &x)) image.dpiX = DpiFromUnits(x, perInch);
    if (TIFFGetField(fTif.get(), TIFFTAG_YRESOLUTION, &y)) image.dpiY = DpiFromUnits(y, perInch);
  }

  // The formats read row by row as stored; everything else goes through RGBA.
  static TKVPixelFormat DirectFormat(const TTiffLayout& l) {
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
    if (l.photometric == PHOTOMETRIC_PALETTE && l.samplesPerPixel == 1 && packs) return kv24RGB;
    return kvNone;
  }

  std::vector<TKVRGB> ColorMap(uint16_t bitsPerSample) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(fTif.get(), TIFFTAG_COLORMAP, &red, &green, &blue))
      Fail("TIFF palette image without a colour map");
    std::vector<TKVRGB> map(size_t{1} << bitsPerSample);
    for (size_t i = 0; i < map.size(); ++i)
      map[i] = {HighByte(red[i]), HighByte(green[i]), HighByte(blue[i])};
    return map;
  }

  void ReadScanlines(const TTiffLayout& l, TKVPixelFormat format, TFileImage& image) {
    TKVBitmap& bitmap = image.bitmap;
    bitmap.Allocate(int32_t(l.width), int32_t(l.height), format, -1);
    bool palette = l.photometric == PHOTOMETRIC_PALETTE;
    if (palette) image.colorMap = ColorMap(l.bitsPerSample);
    tmsize_t lineSize = TIFFScanlineSize(fTif.get());
    size_t needed = (size_t(l.width) * l.bitsPerSample * l.samplesPerPixel + 7) / 8;
    if (lineSize <= 0 || size_t(lineSize) < needed) Fail("Invalid TIFF scanline size");
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    bool invert = l.photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t y = 0; y < l.height; ++y) {
      if (TIFFReadScanline(fTif.get(), line.data(), y, 0) < 0) Fail("Cannot read TIFF row");
      uint8_t* to = bitmap.Scanline(int32_t(y));
      if (palette) {
        for (uint32_t x = 0; x < l.width; ++x) {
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
        if (invert)
          for (size_t i = 0; i < needed; ++i) to[i] = uint8_t(~to[i]);
      }
    }
  }

  void ReadAsRGBA(const TTiffLayout& l, TFileImage& image) {
    TKVBitmap& bitmap = image.bitmap;
    bitmap.Allocate(int32_t(l.width), int32_t(l.height), kv24RGB, -1);
    char why[1024] = "";
    if (!TIFFRGBAImageOK(fTif.get(), why)) Fail(std::string("TIFF image not readable: ") + why);
    std::vector<uint32_t> raster(size_t(l.width) * l.height);
    if (!TIFFReadRGBAImageOriented(fTif.get(), l.width, l.height, raster.data(),
                                   ORIENTATION_TOPLEFT, 0))
      Fail("Cannot read TIFF image");
    bool transparent = false;
    for (uint32_t p : raster) transparent = transparent || TIFFGetA(p) != 255;
    if (transparent) {
      TKVBitmap withAlpha;
      withAlpha.Allocate(int32_t(l.width), int32_t(l.height), kv24RGB, -1, 0);
      bitmap = std::move(withAlpha);
    }
    for (uint32_t y = 0; y < l.height; ++y) {
      uint8_t* to = bitmap.Scanline(int32_t(y));
      const uint32_t* from = raster.data() + size_t(y) * l.width;
      for (uint32_t x = 0; x < l.width; ++x) {
        to[3 * x] = uint8_t(TIFFGetB(from[x]));
        to[3 * x + 1] = uint8_t(TIFFGetG(from[x]));
        to[3 * x + 2] = uint8_t(TIFFGetR(from[x]));
      }
      if (transparent)
        for (uint32_t x = 0; x < l.width; ++x)
          bitmap.AlphaScanline(int32_t(y))[x] = uint8_t(TIFFGetA(from[x]));
    }
  }

  TTiffErrors fErrors;
  std::unique_ptr<TIFF, TTiffCloser> fTif;
};

}  // namespace

TFileImage ReadTIFF(const std::string& path) { return TTiffReader(path).Read(); }

}  // namespace kvimage
