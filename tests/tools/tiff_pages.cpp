/*
 * Opens a TIFF with libtiff and walks its directories in file order, turning each into a TiffPage
 * with its size, sample layout, resolution and raw rows.
 */
#include "tiff_pages.h"

#include <tiffio.h>

#include <memory>

namespace korvel::test {
namespace {

struct Closer {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// Dots per centimetre are turned into dots per inch: 100 becomes 254. A missing tag gives 0.
float Dpi(TIFF* tiff, ttag_t tag) {
  float value = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tiff, tag, &value) != 1) return 0;
  return unit == RESUNIT_CENTIMETER ? value * 2.54f : value;
}

TiffPage ReadPage(TIFF* tiff) {
  TiffPage page;
  uint32_t width = 0, height = 0;
  uint16_t samples = 1, bits = 1;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  page.width = static_cast<int>(width);
  page.height = static_cast<int>(height);
  page.samplesPerPixel = samples;
  page.bitsPerSample = bits;
  page.xResolution = Dpi(tiff, TIFFTAG_XRESOLUTION);
  page.yResolution = Dpi(tiff, TIFFTAG_YRESOLUTION);
  std::string row(static_cast<size_t>(TIFFScanlineSize(tiff)), '\0');
  for (uint32_t y = 0; y < height; ++y) {
    // An unreadable row ends the page, so rows is then shorter than height times the scanline
    // size.
    if (TIFFReadScanline(tiff, row.data(), y, 0) != 1) break;
    page.rows += row;
  }
  return page;
}

}  // namespace

std::vector<TiffPage> ReadTiffPages(const std::string& path) {
  std::vector<TiffPage> pages;
  const std::unique_ptr<TIFF, Closer> tiff(TIFFOpen(path.c_str(), "r"));
  if (!tiff) return pages;
  // TIFFOpen has already read the first directory, so a page is read before moving on.
  do {
    pages.push_back(ReadPage(tiff.get()));
  } while (TIFFReadDirectory(tiff.get()) == 1);
  return pages;
}

}  // namespace korvel::test
