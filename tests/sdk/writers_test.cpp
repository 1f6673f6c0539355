// The writers read back: PNG and JPEG with Qt's readers, TIFF with libtiff,
// PDF with poppler (pdfinfo, pdftoppm) and Qt's PDF module. Documents grow
// page by page under a temporary name and appear only when finished.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QColor>
#include <QImage>
#include <QThread>
#include <array>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "pdf_readers.h"
#include "sdk_fixture.h"

namespace korvel::test {
namespace {

// A page whose every pixel is known: stripes of colour, grey ramps, a
// checker board of lineart.
Page Pattern(PixelLayout layout, int width, int height, double xDpi, double yDpi, int number = 1) {
  Page page(width, height, layout, xDpi, yDpi, number);
  for (int y = 0; y < height; ++y) {
    const std::span<uint8_t> row = page.Row(y);
    for (int x = 0; x < width; ++x) {
      // A ramp from 0 in the first column to 255 in the last: at width 37, column 18 gives 18 *
      // 255 / 36 = 127. The max keeps a page one pixel wide from dividing by zero.
      const auto level = static_cast<uint8_t>((x * 255) / std::max(width - 1, 1));
      switch (layout) {
        case PixelLayout::Lineart1:
          // Squares of 8 x 8 pixels, the leftmost pixel in the highest bit. Pixel 18 of row 0 lies
          // in square 2, which is even, so bit 0x80 >> 2 = 0x20 of byte 2 is set. The other
          // squares are not written and keep what the new page holds.
          if (((x / 8) + (y / 8)) % 2 == 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
          break;
        case PixelLayout::Gray8:
          row[x] = level;
          break;
        case PixelLayout::Gray16: {
          // Multiplying by 257 repeats the byte in both halves, so 0xAB becomes 0xABAB and 255
          // becomes 65535; the high byte is the 8-bit level again.
          const uint16_t word = static_cast<uint16_t>(level * 257);
          // The words go in by memcpy in the machine's byte order, since the row is plain bytes;
          // PixelOf reads them back the same way.
          std::memcpy(&row[2 * x], &word, 2);
          break;
        }
        case PixelLayout::Rgb8:
          row[3 * x] = level;
          // Green runs down the page while red runs across it, so swapped axes or swapped channels
          // show up as wrong colours.
          row[3 * x + 1] = static_cast<uint8_t>(y * 255 / std::max(height - 1, 1));
          row[3 * x + 2] = 128;
          break;
        case PixelLayout::Rgb16:
          for (int s = 0; s < 3; ++s) {
            // Red rises, green falls and blue stays at 100. The channel number goes into the low
            // byte, so the two halves of a word differ and swapped bytes would be noticed: blue is
            // 100 * 256 + 2 = 0x6402.
            const int sample = s == 0 ? level : s == 1 ? 255 - level : 100;
            const uint16_t word = static_cast<uint16_t>(sample * 256 + s);
            std::memcpy(&row[6 * x + 2 * s], &word, 2);
          }
          break;
      }
    }
  }
  return page;
}

// 8-bit colour of a page's pixel.
QRgb PixelOf(const Page& page, int x, int y) {
  const std::span<const uint8_t> row = page.Row(y);
  // Takes a byte offset, not a sample index, and returns the upper 8 bits of the word there,
  // cutting off the lower ones without rounding.
  auto high = [&row](size_t i) {
    uint16_t word;
    std::memcpy(&word, &row[i], 2);
    return word >> 8;
  };
  switch (page.Layout()) {
    case PixelLayout::Lineart1: {
      // A set bit reads as white, a clear one as black.
      const int v = (row[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
      return qRgb(v, v, v);
    }
    case PixelLayout::Gray8:
      return qRgb(row[x], row[x], row[x]);
    case PixelLayout::Gray16:
      return qRgb(high(2 * x), high(2 * x), high(2 * x));
    case PixelLayout::Rgb8:
      return qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    case PixelLayout::Rgb16:
      // Leaves the switch for the return below it, so the function ends in a return whatever the
      // layout. A pixel there is 6 bytes, its samples 2 bytes apart.
      break;
  }
  return qRgb(high(6 * x), high(6 * x + 2), high(6 * x + 4));
}

// The largest difference of a sample between the page and an 8-bit image.
int LargestDifference(const Page& page, const QImage& image) {
  int largest = 0;
  // The page's size drives the loops, so the image must be at least as large. Alpha is not
  // compared.
  for (int y = 0; y < page.Height(); ++y) {
    for (int x = 0; x < page.Width(); ++x) {
      const QRgb want = PixelOf(page, x, y);
      const QRgb got = image.pixel(x, y);
      largest =
          std::max({largest, std::abs(qRed(want) - qRed(got)), std::abs(qGreen(want) - qGreen(got)),
                    std::abs(qBlue(want) - qBlue(got))});
    }
  }
  return largest;
}

// Runs the command through the shell and returns what it prints, errors included, because 2>&1
// joins them to the output. The exit status is dropped by the deleter, so a caller judges success
// by the text or by the files the command leaves.
std::string Shell(const std::string& command) {
  std::string output;
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
    output.append(buffer.data(), n);
  return output;
}

struct TiffPage {
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, samples = 0, compression = 0;
  float xDpi = 0, yDpi = 0;
  uint32_t subfileType = 0;  // NewSubfileType, 0 when absent
  bool hasPageNumber = false;
  uint16_t pageNumber = 0, pageTotal = 0;
};

// A file that cannot be opened gives an empty list, which the callers' check of the page count
// then reports. When rows is given, it receives the decoded rows of all directories one after
// another, with nothing to mark where a page ends.
std::vector<TiffPage> ReadTiff(const std::string& path, std::vector<std::vector<uint8_t>>* rows) {
  std::vector<TiffPage> pages;
  const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
  if (!tiff) return pages;
  do {
    TiffPage p;
    // TIFFGetField leaves its target alone when the tag is absent, so the zeros of TiffPage
    // remain. The two Defaulted calls below fill in the format's default instead.
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &p.height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &p.bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &p.samples);
    TIFFGetField(tiff.get(), TIFFTAG_COMPRESSION, &p.compression);
    TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &p.xDpi);
    TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &p.yDpi);
    TIFFGetField(tiff.get(), TIFFTAG_SUBFILETYPE, &p.subfileType);
    // This tag carries two values, the page's number and the total, and the call returns 1 only if
    // the tag is there. That tells a stored number 0 from no number at all.
    p.hasPageNumber =
        TIFFGetField(tiff.get(), TIFFTAG_PAGENUMBER, &p.pageNumber, &p.pageTotal) == 1;
    if (rows != nullptr) {
      for (uint32_t y = 0; y < p.height; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tiff.get())));
        TIFFReadScanline(tiff.get(), row.data(), y, 0);
        rows->push_back(std::move(row));
      }
    }
    // TIFFOpen has already read the first directory, hence a loop that tests at its end;
    // TIFFReadDirectory moves to the next one and stops returning 1 after the last.
    pages.push_back(p);
  } while (TIFFReadDirectory(tiff.get()) == 1);
  return pages;
}

// Lineart counts as 8 here: the result only decides whether the PNG test must allow for rounding
// of 16-bit samples.
int SampleBitsOf(PixelLayout layout) {
  return layout == PixelLayout::Gray16 || layout == PixelLayout::Rgb16 ? 16 : 8;
}

class WritersTest : public SdkFixture {};

struct LayoutCase {
  const char* name;
  PixelLayout layout;
};

class WriterLayoutTest : public WritersTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(WriterLayoutTest, PngKeepsEveryPixelAndTheResolution) {
  // The width is no multiple of 8, so a lineart row ends in a partly used byte: 37 pixels take 5
  // bytes, with 5 bits in the last. The two resolutions differ so that exchanging them would fail.
  const Page page = Pattern(GetParam().layout, 37, 11, 300, 150);
  WritePage(page, OutPath("page.png"), FileFormat::Png);
  QImage image(QString::fromStdString(OutPath("page.png")));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 37);
  EXPECT_EQ(image.height(), 11);
  // Qt rounds 16-bit samples to 8 bits where the page takes the high byte.
  const bool wide = SampleBitsOf(GetParam().layout) == 16;
  // For example, red in the last column of the Rgb16 pattern is 255 * 256 = 65280. Rounded to 8
  // bits that is 65280 / 257, or 254, while the high byte is 255.
  EXPECT_LE(LargestDifference(page, image), wide ? 1 : 0);
  // Qt gives whole dots per metre, so 300 dpi reads back as 11811 * 0.0254 = 299.9994 and needs
  // the tolerance.
  EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 300, 0.5);
  EXPECT_NEAR(image.dotsPerMeterY() * 0.0254, 150, 0.5);
}

TEST_P(WriterLayoutTest, TiffKeepsEveryByteOfTheRowsAndTheResolution) {
  const Page page = Pattern(GetParam().layout, 37, 11, 300, 150);
  WritePage(page, OutPath("page.tif"), FileFormat::Tiff);
  std::vector<std::vector<uint8_t>> rows;
  const std::vector<TiffPage> pages = ReadTiff(OutPath("page.tif"), &rows);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].width, 37u);
  EXPECT_EQ(pages[0].xDpi, 300);
  EXPECT_EQ(pages[0].yDpi, 150);
  ASSERT_EQ(rows.size(), 11u);
  for (int y = 0; y < 11; ++y) {
    const std::span<const uint8_t> want = page.Row(y);
    // Comparing vectors compares their lengths too, so a page's row must be exactly one TIFF
    // scanline, without padding at its end.
    EXPECT_EQ(rows[y], std::vector<uint8_t>(want.begin(), want.end())) << "row " << y;
  }
}

// A lone page, to a file or a stream, is no page of a multi-page document.
TEST_F(WritersTest, SinglePageTiffCarriesNoMultiPageTags) {
  // The page has number 3, as if it came from a batch, to show that this number alone does not
  // bring the tags in.
  const Page page = Pattern(PixelLayout::Gray8, 16, 8, 100, 100, 3);
  WritePage(page, OutPath("file.tif"), FileFormat::Tiff);
  {
    // The inner block closes the stream, and so flushes it, before the file is read back.
    std::ofstream out(OutPath("stream.tif"), std::ios::binary);
    WritePage(page, out, FileFormat::Tiff);
  }
  for (const char* name : {"file.tif", "stream.tif"}) {
    const std::vector<TiffPage> pages = ReadTiff(OutPath(name), nullptr);
    ASSERT_EQ(pages.size(), 1u) << name;
    EXPECT_EQ(pages[0].subfileType & FILETYPE_PAGE, 0u) << name;
    EXPECT_FALSE(pages[0].hasPageNumber) << name;
  }
}

TEST_P(WriterLayoutTest, JpegIsCloseToThePageAtEightBits) {
  const Page page = Pattern(GetParam().layout, 64, 48, 200, 200);
  std::ostringstream out;
  WritePage(page, out, FileFormat::Jpeg);
  QImage image;
  // The temporary strings live until the call is over, and the image is decoded within it.
  ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(out.str().data()),
                                 static_cast<int>(out.str().size()), "JPEG"));
  EXPECT_EQ(image.width(), 64);
  EXPECT_EQ(image.height(), 48);
  // JPEG is lossy and smears hard edges most, so the checker board of lineart gets a much wider
  // limit than the smooth ramps.
  EXPECT_LE(LargestDifference(page, image), GetParam().layout == PixelLayout::Lineart1 ? 90 : 24);
  EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 200, 0.5);
}

// A large page is encoded in bands at once; the bands, the last one short,
// must join into the one image.
TEST_P(WriterLayoutTest, LargeJpegIsCloseToThePageAcrossItsBands) {
  // Neither side is a multiple of 8 (1203 = 150 * 8 + 3, 1001 = 125 * 8 + 1), so the blocks at the
  // right and lower edges are only partly filled.
  const Page page = Pattern(GetParam().layout, 1203, 1001, 300, 300);
  std::ostringstream out;
  WritePage(page, out, FileFormat::Jpeg);
  // With more than one core the bands are joined by a restart interval.
  if (QThread::idealThreadCount() > 1) {
    // These two bytes are the marker that defines a restart interval. Coded picture data cannot
    // imitate it, since a 0xFF there is followed by 0x00 or by a restart marker.
    EXPECT_NE(out.str().find("\xFF\xDD"), std::string::npos);
  }
  QImage image;
  ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(out.str().data()),
                                 static_cast<int>(out.str().size()), "JPEG"));
  ASSERT_EQ(image.width(), 1203);
  ASSERT_EQ(image.height(), 1001);
  EXPECT_LE(LargestDifference(page, image), GetParam().layout == PixelLayout::Lineart1 ? 90 : 24);
}

TEST_P(WriterLayoutTest, PdfPageHasTheRealSizeAndRendersAsThePage) {
  // 72 pixels at 72 dpi and 36 pixels at 36 dpi are both one inch, or 72 points, so the page must
  // come out square although its pixels are not.
  const Page page = Pattern(GetParam().layout, 72, 36, 72, 36);
  WritePage(page, OutPath("page.pdf"), FileFormat::Pdf);
  EXPECT_EQ(PdfPages(OutPath("page.pdf")), (std::vector<PdfPageSize>{{72, 72}}));
  // Rendered at 288 dpi, each pixel of the page is 4 x 8 pixels; their
  // centres hold its value (the edges between them are smoothed).
  Shell("pdftoppm -r 288 -png '" + OutPath("page.pdf") + "' '" + OutPath("render") + "'");
  // pdftoppm adds the page number to the given prefix. If it fails there is no such file, the
  // image is null with width 0, and the assertion below ends the test.
  const QImage render(QString::fromStdString(OutPath("render-1.png")));
  ASSERT_EQ(render.width(), 288);
  ASSERT_EQ(render.height(), 288);
  QImage centres(72, 36, QImage::Format_RGB32);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 72; ++x) centres.setPixel(x, y, render.pixel(4 * x + 2, 8 * y + 4));
  EXPECT_LE(LargestDifference(page, centres), GetParam().layout == PixelLayout::Lineart1 ? 0 : 24);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WriterLayoutTest,
                         ::testing::Values(LayoutCase{"Lineart", PixelLayout::Lineart1},
                                           LayoutCase{"Gray8", PixelLayout::Gray8},
                                           LayoutCase{"Gray16", PixelLayout::Gray16},
                                           LayoutCase{"Rgb8", PixelLayout::Rgb8},
                                           LayoutCase{"Rgb16", PixelLayout::Rgb16}),
                         [](const ::testing::TestParamInfo<LayoutCase>& c) {
                           // The name becomes the last part of the test's full name, so it must be
                           // unique in the suite and hold only characters that GoogleTest accepts
                           // there.
                           return std::string(c.param.name);
                         });

TEST_F(WritersTest, FormatsFollowTheExtensionInAnyCase) {
  EXPECT_EQ(FormatOfFileName("a/scan.PDF"), FileFormat::Pdf);
  EXPECT_EQ(FormatOfFileName("scan.tif"), FileFormat::Tiff);
  EXPECT_EQ(FormatOfFileName("scan.Tiff"), FileFormat::Tiff);
  EXPECT_EQ(FormatOfFileName("scan.jpeg"), FileFormat::Jpeg);
  EXPECT_EQ(FormatOfFileName("scan.pgm"), FileFormat::Pnm);
  EXPECT_EQ(FormatOfFileName("scan.png"), FileFormat::Png);
  // A name without an extension, or with an unknown one, gives no format rather than an exception.
  EXPECT_EQ(FormatOfFileName("scan"), std::nullopt);
  EXPECT_EQ(FormatOfFileName("scan.txt"), std::nullopt);
}

// A program on a GUI toolkit runs in the user's locale; the numbers of a
// PDF keep their full stop all the same.
TEST_F(WritersTest, PdfSizesDoNotDependOnTheProcessLocale) {
  // With nullptr setlocale only asks. The answer is copied into a string because a later setlocale
  // call may overwrite the text it points to.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // This locale writes a decimal comma, so a width formatted through it would read 142,08.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no de_DE.UTF-8 locale (./build.sh test makes it)";
  }
  // 148 x 74 pixels at 75 dpi are 142.08 x 71.04 points.
  try {
    WritePage(Pattern(PixelLayout::Gray8, 148, 74, 75, 75), OutPath("page.pdf"), FileFormat::Pdf);
  } catch (...) {
    // The locale belongs to the whole process, so it is put back on this path as well; otherwise
    // the tests that run later would inherit it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    throw;
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(PdfPages(OutPath("page.pdf")), (std::vector<PdfPageSize>{{142.08, 71.04}}));
}

TEST_F(WritersTest, PdfDocumentGrowsPageByPageEachAtItsOwnSize) {
  DocumentWriter pdf(OutPath("doc.pdf"), FileFormat::Pdf);
  // In points, 72 to the inch: 144 pixels at 72 dpi are 144, and 300 x 600 at 150 x 300 dpi are
  // 144 x 144. The third page has 100 x 50 pixels at 50 dpi, which gives 144 x 72 again.
  pdf.Add(Pattern(PixelLayout::Rgb8, 144, 72, 72, 72, 1));
  pdf.Add(Pattern(PixelLayout::Lineart1, 300, 600, 150, 300, 2));
  pdf.Add(Pattern(PixelLayout::Gray16, 100, 50, 50, 50, 3));
  EXPECT_EQ(pdf.PageCount(), 3);
  ASSERT_EQ(OutFiles().size(), 1u);
  EXPECT_NE(OutFiles()[0], "doc.pdf") << "the name is taken only when the document is complete";
  pdf.Finish();
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"doc.pdf"}));
  EXPECT_EQ(PdfPages(OutPath("doc.pdf")),
            (std::vector<PdfPageSize>{{144, 72}, {144, 144}, {144, 72}}));
  // The low resolution keeps the rendering quick. Shell returns error output too, so an empty
  // string means that poppler read all the pages without complaint.
  EXPECT_EQ(Shell("pdftoppm -r 10 -png '" + OutPath("doc.pdf") + "' '" + OutPath("r") + "'"), "");
}

// Each directory is a page numbered by its place in the document (whatever
// the scan's numbers), the total unknown (0) as the document grows.
TEST_F(WritersTest, TiffDocumentHasADirectoryPerPageWithItsResolution) {
  DocumentWriter tiff(OutPath("doc.tiff"), FileFormat::Tiff);
  // The pages carry the scan numbers 4 and 9, but the directories must say 0 and 1. They also
  // differ in layout, size and resolution, so a tag carried over from one page to the next would
  // show.
  tiff.Add(Pattern(PixelLayout::Lineart1, 40, 30, 200, 100, 4));
  tiff.Add(Pattern(PixelLayout::Rgb8, 20, 10, 300, 300, 9));
  tiff.Finish();
  const std::vector<TiffPage> pages = ReadTiff(OutPath("doc.tiff"), nullptr);
  ASSERT_EQ(pages.size(), 2u);
  for (uint16_t i = 0; i < 2; ++i) {
    EXPECT_EQ(pages[i].subfileType, uint32_t{FILETYPE_PAGE}) << "page " << i;
    EXPECT_TRUE(pages[i].hasPageNumber) << "page " << i;
    EXPECT_EQ(pages[i].pageNumber, i);
    EXPECT_EQ(pages[i].pageTotal, 0);
  }
  EXPECT_EQ(pages[0].width, 40u);
  EXPECT_EQ(pages[0].compression, COMPRESSION_CCITTFAX4);
  EXPECT_EQ(pages[0].xDpi, 200);
  EXPECT_EQ(pages[0].yDpi, 100);
  EXPECT_EQ(pages[1].width, 20u);
  EXPECT_EQ(pages[1].samples, 3);
  EXPECT_EQ(pages[1].xDpi, 300);
}

TEST_F(WritersTest, DocumentNotFinishedLeavesNothingBehind) {
  for (const FileFormat format : {FileFormat::Pdf, FileFormat::Tiff}) {
    {
      // The inner block destroys the writer without Finish, and its temporary file must go with
      // it. The name has no extension, so the format comes from the argument alone.
      DocumentWriter writer(OutPath("doc"), format);
      writer.Add(Pattern(PixelLayout::Gray8, 20, 20, 100, 100));
    }
    EXPECT_TRUE(OutFiles().empty());
  }
}

TEST_F(WritersTest, MisuseIsRefusedWithTheReason) {
  // PNG is refused already in the constructor as a format for documents.
  EXPECT_THROW(DocumentWriter(OutPath("a.png"), FileFormat::Png), std::invalid_argument);
  DocumentWriter pdf(OutPath("a.pdf"), FileFormat::Pdf);
  // The refused Finish leaves the writer usable: the page added next is accepted and the document
  // completed. After a successful Finish, a further Add throws.
  EXPECT_THROW(pdf.Finish(), std::logic_error) << "no page";
  pdf.Add(Pattern(PixelLayout::Gray8, 2, 2, 100, 100));
  pdf.Finish();
  // 2 pixels at 100 dpi are 0.02 inch, or 1.44 points.
  EXPECT_EQ(PdfPages(OutPath("a.pdf")), (std::vector<PdfPageSize>{{1.44, 1.44}}));
  EXPECT_THROW(pdf.Add(Pattern(PixelLayout::Gray8, 2, 2, 100, 100)), std::logic_error);
  // The folder does not exist, and this is reported when the writer is created, before a page is
  // added.
  EXPECT_THROW(DocumentWriter(OutPath("none/a.pdf"), FileFormat::Pdf), WriteError);
}

}  // namespace
}  // namespace korvel::test
