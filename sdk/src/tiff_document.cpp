/*
 * Writes pages as TIFF directories through libtiff, whose reads, writes and seeks go to the
 * caller's FILE by the callbacks here. The constructor opens the libtiff handle, AddPage sets the
 * tags, writes the rows and closes the directory, and Finish flushes the rest. The destructor
 * closes the handle but not the FILE, which must therefore outlive the object. Failed rows,
 * directories and flushes become a WriteError through Check.
 */
#include "tiff_document.h"

#include <sys/stat.h>
#include <tiffio.h>

#include "korvel/errors.h"
#include "sample_rows.h"

namespace korvel::sdk {
namespace {

std::FILE* Of(thandle_t handle) { return static_cast<std::FILE*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* data, tmsize_t size) {
  return static_cast<tmsize_t>(std::fread(data, 1, static_cast<size_t>(size), Of(handle)));
}

tmsize_t WriteProc(thandle_t handle, void* data, tmsize_t size) {
  return static_cast<tmsize_t>(std::fwrite(data, 1, static_cast<size_t>(size), Of(handle)));
}

// libtiff expects the new position back, which fseeko does not return, hence the ftello.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  if (fseeko(Of(handle), static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(ftello(Of(handle)));
}

// The file is closed by its owner.
int CloseProc(thandle_t) { return 0; }

// fstat sees only what has reached the descriptor, so stdio's buffer is flushed first; the size
// would come out short otherwise.
toff_t SizeProc(thandle_t handle) {
  std::fflush(Of(handle));
  struct stat status {};
  if (fstat(fileno(Of(handle)), &status) != 0) return 0;
  return static_cast<toff_t>(status.st_size);
}

// Returning 0 says the file cannot be mapped, and libtiff then uses the read and seek callbacks.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

}  // namespace

TiffDocument::TiffDocument(std::FILE* file, const std::string& name, TiffPages pages)
    : fName(name), fPages(pages) {
  fTiff = TIFFClientOpen(name.c_str(), "w", file, ReadProc, WriteProc, SeekProc, CloseProc,
                         SizeProc, MapProc, UnmapProc);
  if (fTiff == nullptr) throw WriteError(name + ": TIFF: the file cannot be created");
}

TiffDocument::~TiffDocument() {
  if (fTiff != nullptr) TIFFClose(fTiff);
}

void TiffDocument::Check(bool ok, const char* what) {
  if (!ok) throw WriteError(fName + ": TIFF: " + what + " failed");
}

void TiffDocument::AddPage(const Page& page) {
  if (page.Width() == 0 || page.Height() == 0)
    throw WriteError(fName + ": TIFF: the page is empty");
  const int samples = SamplesOf(page.Layout());
  const int bits = SampleBitsOf(page.Layout());
  TIFFSetField(fTiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.Width()));
  TIFFSetField(fTiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.Height()));
  TIFFSetField(fTiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits));
  TIFFSetField(fTiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(samples));
  TIFFSetField(fTiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // A lineart bit of 0 is black, the same reading as in EightBitRow.
  TIFFSetField(fTiff, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  // CCITT G4 codes only 1-bit samples, so deeper pages take LZW.
  TIFFSetField(fTiff, TIFFTAG_COMPRESSION, bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
  // With 0 libtiff works out the rows from the size of a scanline, so width, depth, samples and
  // planar layout must be set before this.
  TIFFSetField(fTiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(fTiff, 0));
  TIFFSetField(fTiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(fTiff, TIFFTAG_XRESOLUTION, static_cast<float>(page.XResolution()));
  TIFFSetField(fTiff, TIFFTAG_YRESOLUTION, static_cast<float>(page.YResolution()));
  // The page's place in the document from 0; the total stays 0, unknown
  // while the document grows.
  if (fPages == TiffPages::Document) {
    TIFFSetField(fTiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(fTiff, TIFFTAG_PAGENUMBER, fAdded, static_cast<uint16_t>(0));
  }
  for (int y = 0; y < page.Height(); ++y) {
    // libtiff takes the row as writable memory but does not change it.
    void* row = const_cast<uint8_t*>(page.Row(y).data());
    Check(TIFFWriteScanline(fTiff, row, static_cast<uint32_t>(y), 0) == 1, "writing a row");
  }
  Check(TIFFWriteDirectory(fTiff) == 1, "writing a directory");
  ++fAdded;
}

// TIFFClose returns no status, so a failed last write can be reported only here, before the
// destructor runs.
void TiffDocument::Finish() { Check(TIFFFlush(fTiff) == 1, "flushing"); }

}  // namespace korvel::sdk
