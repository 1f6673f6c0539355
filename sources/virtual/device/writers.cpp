/*
 * Renders a scan row by row into a BMP, TIFF, PNG or JPEG file, with one row's buffers in memory
 * instead of the whole image. WriteImageFile checks the setup before it picks a writer, so the
 * writers rely on a valid pixel type and depth. Each writer returns an error text, or nothing on
 * success. BMP rows go through the DIB renderer with its padding and bottom-up order; the other
 * formats take rows from RowRenderer top down. libpng and libjpeg report errors by jumping back
 * into their writer, while BMP and TIFF collect failures in a flag.
 */
#include "sources/virtual/device/writers.h"

#ifndef KORVEL_BMP_ONLY
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#endif

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sources/virtual/device/dib.h"

namespace vscan {

namespace {

// Owns the stdio handle; f is null when the file could not be created, which callers test before
// use. The destructor closes it on early returns.
struct File {
  std::FILE* f = nullptr;
  explicit File(const std::string& path) : f(std::fopen(path.c_str(), "wb")) {}
  ~File() {
    if (f) std::fclose(f);
  }
  // A copy would close the same handle twice.
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  // Closes and tells whether everything reached the file.
  bool Close() {
    // fclose flushes the last buffered bytes, so a full disk may show only here. Needs an open
    // file.
    const bool ok = std::fclose(f) == 0;
    // Cleared even on failure, as the handle is gone after fclose and the destructor must not
    // close it again.
    f = nullptr;
    return ok;
  }
};

std::string CannotCreate(const std::string& path) { return "cannot create " + path; }
std::string WriteFailed(const std::string& path) { return "cannot write " + path; }

// Appends the low 16 bits, low byte first whatever the host order: 0x1234 becomes 34 12.
void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// Writes the 14-byte file header, the DIB header, the colour table and then the rows, in that
// order.
std::optional<std::string> WriteBmp(const ScanSetup& setup, const std::string& path) {
  const DibLayout layout = DescribeDib(setup);
  const size_t fileSize = 14 + layout.totalSize;
  // The header holds the size in 32 bits. Checked before the file is opened, so a refused image
  // does not truncate an existing file.
  if (fileSize > 0xFFFFFFFFu) return std::string("image too large for BMP");
  File file(path);
  if (!file.f) return CannotCreate(path);
  std::vector<uint8_t> head{'B', 'M'};
  PutLe32(head, static_cast<uint32_t>(fileSize));
  PutLe32(head, 0);
  // The file counts the pixel offset from its own start, the layout from the DIB header: a
  // bitsOffset of 40 gives 54.
  PutLe32(head, static_cast<uint32_t>(14 + layout.bitsOffset));
  // Copied as it lies in memory, which gives the file's little-endian order only on a
  // little-endian host.
  const auto* header = reinterpret_cast<const uint8_t*>(&layout.header);
  head.insert(head.end(), header, header + sizeof layout.header);
  for (const DibColour& c : DibColourTable(setup)) {
    head.insert(head.end(), {c.blue, c.green, c.red, c.reserved});
  }
  bool ok = std::fwrite(head.data(), 1, head.size(), file.f) == head.size();
  std::vector<uint8_t> row(layout.rowStride);
  const RowRenderer renderer = DibRowRenderer(setup);
  const int32_t height = layout.header.biHeight;
  // A positive biHeight means bottom row first: with height 3 the rows 2, 1, 0 are written. A
  // failed write ends the loop.
  for (int32_t k = 0; ok && k < height; ++k) {
    RenderDibRow(renderer, layout, height - 1 - k, row.data());
    ok = std::fwrite(row.data(), 1, row.size(), file.f) == row.size();
  }
  // Close comes first in the condition so that it runs even after a failed write.
  if (!file.Close() || !ok) return WriteFailed(path);
  return std::nullopt;
}

#ifndef KORVEL_BMP_ONLY
// After the open, failures are gathered in ok instead of returning at once, so that TIFFClose is
// reached.
std::optional<std::string> WriteTiff(const ScanSetup& setup, const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) return CannotCreate(path);
  const auto width = static_cast<uint32_t>(ScanWidth(setup));
  const auto height = static_cast<uint32_t>(ScanLength(setup));
  const bool palette = setup.pixelType == twain::TWPT_PALETTE;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, BitsPerSample(setup));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, SamplesPerPixel(setup));
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  // Black-and-white and grey both count 0 as black, so the rendered bits need no inversion.
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               setup.pixelType == twain::TWPT_RGB ? PHOTOMETRIC_RGB
               : palette                          ? PHOTOMETRIC_PALETTE
                                                  : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(setup.xResolution.ToDouble()));
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(setup.yResolution.ToDouble()));
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  // libtiff derives the default from the row size, so width, depth and samples per pixel have to
  // be set before.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  std::vector<uint16_t> map(3 * 256);
  if (palette) {
    for (int i = 0; i < 256; ++i) {
      const Rgb8 c = PaletteEntry(static_cast<uint8_t>(i));
      // TIFF colour maps have 16-bit entries; 257 spreads 8 bits over the full range: 255 * 257 =
      // 65535. The map holds 256 reds, then the greens, then the blues.
      map[i] = static_cast<uint16_t>(c.r * 257);
      map[256 + i] = static_cast<uint16_t>(c.g * 257);
      map[512 + i] = static_cast<uint16_t>(c.b * 257);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
  }
  // Samples are little-endian as delivered, which is the host order here.
  std::vector<uint8_t> row(MinBytesPerRow(setup));
  const RowRenderer renderer(setup);
  bool ok = true;
  for (uint32_t y = 0; ok && y < height; ++y) {
    renderer.Render(static_cast<int32_t>(y), 0, static_cast<int32_t>(width), row.data());
    ok = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
  }
  // The call stands before ok so that the directory is written even when a row failed; a row's
  // failure still decides the result.
  ok = TIFFWriteDirectory(tiff) == 1 && ok;
  TIFFClose(tiff);
  if (!ok) return WriteFailed(path);
  return std::nullopt;
}

// libpng does not allow its error handler to return, so this jumps to the setjmp in WritePng.
[[noreturn]] void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Replaces libpng's default handler, which prints warnings to stderr.
void PngWarning(png_structp, png_const_charp) {}

// Frees the libpng structures on each return of WritePng; info is passed only once it was created.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

std::optional<std::string> WritePng(const ScanSetup& setup, const std::string& path) {
  File file(path);
  if (!file.f) return CannotCreate(path);
  PngWriter w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarning);
  if (!w.png) return std::string("out of memory");
  w.info = png_create_info_struct(w.png);
  if (!w.info) return std::string("out of memory");
  const int32_t width = ScanWidth(setup);
  const int32_t height = ScanLength(setup);
  // The buffers are allocated before setjmp, so they are released normally when an error jumps
  // back.
  std::vector<uint8_t> row(MinBytesPerRow(setup));
  std::vector<png_color> palette(256);
  // Gives 0 on the first pass and 1 when PngFailed jumps here. It has to precede the libpng calls
  // below, which may fail.
  if (setjmp(png_jmpbuf(w.png))) return WriteFailed(path);
  png_init_io(w.png, file.f);
  const int colourType = setup.pixelType == twain::TWPT_RGB       ? PNG_COLOR_TYPE_RGB
                         : setup.pixelType == twain::TWPT_PALETTE ? PNG_COLOR_TYPE_PALETTE
                                                                  : PNG_COLOR_TYPE_GRAY;
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               BitsPerSample(setup), colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < 256; ++i) {
      const Rgb8 c = PaletteEntry(static_cast<uint8_t>(i));
      palette[static_cast<size_t>(i)] = png_color{c.r, c.g, c.b};
    }
    png_set_PLTE(w.png, w.info, palette.data(), 256);
  }
  // Converts 16.16 dots per inch to dots per metre, rounded: dpi * 10000 / 254, with half the
  // divisor added first. For 100 dpi raw is 6553600 and the result 3937. The product exceeds 32
  // bits, hence int64_t.
  const auto perMetre = [](Fixed dpi) {
    return static_cast<png_uint_32>((int64_t{dpi.raw} * 10000 + 254 * 32768) / (254 * 65536));
  };
  png_set_pHYs(w.png, w.info, perMetre(setup.xResolution), perMetre(setup.yResolution),
               PNG_RESOLUTION_METER);
  png_write_info(w.png, w.info);
  // PNG stores 16-bit samples high byte first, while the rendered rows are little-endian.
  if (BitsPerSample(setup) == 16) png_set_swap(w.png);
  const RowRenderer renderer(setup);
  for (int32_t y = 0; y < height; ++y) {
    renderer.Render(y, 0, width, row.data());
    png_write_row(w.png, row.data());
  }
  png_write_end(w.png, w.info);
  // Closed explicitly because the destructor would drop a failed flush.
  if (!file.Close()) return WriteFailed(path);
  return std::nullopt;
}

// The manager has to stay the first member: libjpeg hands back a pointer to it, which JpegFailed
// casts to the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process; this one must not return either.
[[noreturn]] void JpegFailed(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// The flag limits the destructor to a compressor that was really created.
struct JpegWriter {
  jpeg_compress_struct info{};
  bool created = false;
  ~JpegWriter() {
    if (created) jpeg_destroy_compress(&info);
  }
};

// One row as 8-bit grey or RGB samples for JPEG.
void JpegRow(const RowRenderer& renderer, int32_t y, int32_t width, std::vector<uint8_t>& delivered,
             std::vector<uint8_t>& out) {
  const ScanSetup& setup = renderer.Setup();
  renderer.Render(y, 0, width, delivered.data());
  const size_t count = static_cast<size_t>(width) * SamplesPerPixel(setup);
  for (size_t i = 0; i < static_cast<size_t>(width); ++i) {
    switch (setup.bitsPerPixel) {
      case 1:
        // Pixel 0 is the top bit: pixel 10 comes from byte 1, bit 5. A set bit is white.
        out[i] = (delivered[i / 8] >> (7 - i % 8) & 1) ? 255 : 0;
        break;
      case 8:
        if (setup.pixelType == twain::TWPT_PALETTE) {
          const Rgb8 c = PaletteEntry(delivered[i]);
          out[3 * i] = c.r;
          out[3 * i + 1] = c.g;
          out[3 * i + 2] = c.b;
        } else {
          out[i] = delivered[i];
        }
        break;
      // The other depths need no per-pixel decision and are converted after the loop.
      default:
        break;
    }
  }
  if (setup.bitsPerPixel == 24) std::memcpy(out.data(), delivered.data(), count);
  if (setup.bitsPerPixel == 16 || setup.bitsPerPixel == 48) {
    // The high byte of a little-endian sample comes second: 0x1234 is stored as 34 12 and gives
    // 0x12.
    for (size_t i = 0; i < count; ++i) out[i] = delivered[2 * i + 1];
  }
}

std::optional<std::string> WriteJpeg(const ScanSetup& setup, const std::string& path) {
  File file(path);
  if (!file.f) return CannotCreate(path);
  const int32_t width = ScanWidth(setup);
  const int32_t height = ScanLength(setup);
  const bool colour = setup.pixelType == twain::TWPT_RGB || setup.pixelType == twain::TWPT_PALETTE;
  std::vector<uint8_t> delivered(MinBytesPerRow(setup));
  std::vector<uint8_t> samples(static_cast<size_t>(width) * (colour ? 3 : 1));
  // Declared before the writer, so it outlives the compressor that points to it.
  JpegError error;
  JpegWriter w;
  w.info.err = jpeg_std_error(&error.manager);
  // Has to follow jpeg_std_error, which fills in the default handlers.
  error.manager.error_exit = JpegFailed;
  // Set before the compressor is created, as creation can already fail through JpegFailed.
  if (setjmp(error.jump)) return WriteFailed(path);
  jpeg_create_compress(&w.info);
  w.created = true;
  jpeg_stdio_dest(&w.info, file.f);
  w.info.image_width = static_cast<JDIMENSION>(width);
  w.info.image_height = static_cast<JDIMENSION>(height);
  w.info.input_components = colour ? 3 : 1;
  // jpeg_set_defaults chooses the file's colour space from this, so it is set first.
  w.info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&w.info);
  jpeg_set_quality(&w.info, 90, TRUE);
  // Unit 1 is dots per inch. The densities are whole numbers, rounded from 16.16: 200.5 becomes
  // 201.
  w.info.density_unit = 1;
  w.info.X_density = static_cast<UINT16>((setup.xResolution.raw + 32768) >> 16);
  w.info.Y_density = static_cast<UINT16>((setup.yResolution.raw + 32768) >> 16);
  jpeg_start_compress(&w.info, TRUE);
  const RowRenderer renderer(setup);
  for (int32_t y = 0; y < height; ++y) {
    JpegRow(renderer, y, width, delivered, samples);
    JSAMPROW rows[] = {samples.data()};
    jpeg_write_scanlines(&w.info, rows, 1);
  }
  jpeg_finish_compress(&w.info);
  if (!file.Close()) return WriteFailed(path);
  return std::nullopt;
}

#endif
}  // namespace

std::optional<FileFormat> FileFormatFromTwain(uint16_t twff) {
  switch (twff) {
    case twain::TWFF_BMP:
      return FileFormat::bmp;
    case twain::TWFF_TIFF:
      return FileFormat::tiff;
    case twain::TWFF_PNG:
      return FileFormat::png;
    case twain::TWFF_JFIF:
      return FileFormat::jpeg;
    default:
      return std::nullopt;
  }
}

std::optional<std::string> WriteImageFile(const ScanSetup& setup, FileFormat format,
                                          const std::string& path) {
  // Comes before the file is opened, so a bad setup leaves an existing file untouched.
  if (auto problem = CheckSetup(setup)) return problem;
  switch (format) {
    case FileFormat::bmp:
      return WriteBmp(setup, path);
#ifdef KORVEL_BMP_ONLY
    case FileFormat::tiff:
    case FileFormat::png:
    case FileFormat::jpeg:
      return std::string("only BMP files are written by this build");
#else
    case FileFormat::tiff:
      return WriteTiff(setup, path);
    case FileFormat::png:
      return WritePng(setup, path);
    case FileFormat::jpeg:
      return WriteJpeg(setup, path);
#endif
  }
  // Reached only by a value outside the enumeration.
  return std::string("unknown file format");
}

}  // namespace vscan
