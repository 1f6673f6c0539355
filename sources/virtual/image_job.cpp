/*
 * Delivers one scanned image as memory strips, a native DIB or a file, and acts out the cancels,
 * jams and delays its profile asks for. Strip requests share a cursor of plane, row and column: a
 * request first checks for an interruption, then writes from the cursor, and the cursor moves only
 * after a successful write. Native and file transfers leave the cursor alone and handle the page
 * in one call. Setup and sizes are fixed at construction, so later changes to the settings don't
 * reach a running image.
 */
#include "sources/virtual/image_job.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

#include "sources/kit/file_formats.h"
#include "sources/kit/memory_strip.h"
#include "sources/kit/strip_buffer.h"
#include "sources/kit/transfer_watch.h"
#include "sources/virtual/page_rows.h"

namespace vscan {
namespace {

using namespace twain;

constexpr uint32_t kRowAlignment = 4;

// Only pixels of three samples can be split into planes; other types stay chunky whatever the
// setting says.
bool IsPlanar(const Settings& settings, const ScanSetup& setup) {
  return settings.planarChunky == TWPC_PLANAR && SamplesPerPixel(setup) == 3;
}

// Black is 1 in vanilla flavour; the bits after the last pixel stay 0.
void InvertPixels(std::span<uint8_t> row, int32_t cols) {
  for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
  // With 10 columns, 10 % 8 = 2 pixels sit in the last byte and the mask is 0xC0, which clears the
  // six unused bits that the inversion set. Whole bytes need no mask.
  if (cols % 8 != 0 && !row.empty()) row.back() &= static_cast<uint8_t>(0xFF << (8 - cols % 8));
}

}  // namespace

ScanSetup SetupFor(const DeviceProfile& profile, const Settings& settings, const PageRef& page) {
  ScanSetup setup;
  setup.source = profile.SourceFor(page.fromFeeder, page.sheet, page.side);
  setup.frame = settings.frame;
  setup.xResolution = settings.xResolution;
  setup.yResolution = settings.yResolution;
  setup.pixelType = settings.pixelType;
  setup.bitsPerPixel = settings.bitsPerPixel;
  // Clamping comes before the cast, which would otherwise wrap: 300 becomes 255, not 44.
  setup.threshold =
      static_cast<uint8_t>(std::clamp(std::lround(settings.threshold.ToDouble()), 0L, 255L));
  return setup;
}

TW_SETUPMEMXFER MemoryBufferSizes(const DeviceProfile& profile, const Settings& settings) {
  const ScanSetup setup = SetupFor(profile, settings, PageRef{settings.feederEnabled, 0, 0});
  const int32_t width = ScanWidth(setup);
  const int32_t cols = profile.stripColumns > 0 ? std::min(profile.stripColumns, width) : width;
  const Plane plane = IsPlanar(settings, setup) ? Plane::red : Plane::chunky;
  uint32_t row = AlignedRowBytes(setup, cols, plane, kRowAlignment);
  // Packing can lengthen a row without runs, so the size allows for it: 256 bytes count as 256 + 2
  // + 2 = 260.
  if (settings.compression != TWCP_NONE) row += row / 128 + 2;
  // Worked out in aligned locals: the record's fields are packed.
  const uint32_t minimum = std::max(profile.minBufferSize, row);
  // The maximum is raised to the minimum where needed, because std::clamp below requires ordered
  // bounds.
  const uint32_t maximum = std::max(profile.maxBufferSize, minimum);
  TW_SETUPMEMXFER sizes;
  sizes.MinBufSize = minimum;
  sizes.MaxBufSize = maximum;
  sizes.Preferred = std::clamp(profile.preferredBufferSize, minimum, maximum);
  return sizes;
}

// Members are initialised in the order of their declaration, and later ones use earlier ones: the
// setup feeds the renderer and the sizes, the length limits the rows to deliver, and those give
// the row base. A negative deliveredRows means the whole length. With continuous rows and 100 rows
// an image, image 3 starts at offset 200.
ImageJob::ImageJob(const korvel::source::EntryPoints& memory, const DeviceProfile& profile,
                   const Settings& settings, const PageRef& page, int32_t number)
    : fMemory(memory),
      fProfile(profile),
      fSetup(SetupFor(profile, settings, page)),
      fRenderer(fSetup),
      fPreferred(MemoryBufferSizes(profile, settings).Preferred),
      fCompression(settings.compression),
      fPlanar(IsPlanar(settings, fSetup)),
      fVanilla(settings.pixelFlavor == TWPF_VANILLA && fSetup.bitsPerPixel == 1),
      fNumber(number),
      fWidth(ScanWidth(fSetup)),
      fLength(ScanLength(fSetup)),
      fRowsToDeliver(profile.deliveredRows >= 0 ? std::min(profile.deliveredRows, fLength)
                                                : fLength),
      fRowBase(profile.continuousRows ? static_cast<uint32_t>(int64_t{number - 1} * fRowsToDeliver)
                                      : 0) {}

void ImageJob::Describe(TW_IMAGEINFO& info) const {
  info = TW_IMAGEINFO{};
  info.XResolution = fSetup.xResolution.ToTwain();
  info.YResolution = fSetup.yResolution.ToTwain();
  info.ImageWidth = fWidth;
  info.ImageLength = fLength;
  // An unknown length reads -1 until the transfer has finished, then the rows really delivered.
  if (fProfile.unknownLength) info.ImageLength = fFinished ? fRowsDelivered : -1;
  info.SamplesPerPixel = static_cast<TW_INT16>(SamplesPerPixel(fSetup));
  for (int i = 0; i < info.SamplesPerPixel && i < 8; ++i) {
    info.BitsPerSample[i] = static_cast<TW_INT16>(BitsPerSample(fSetup));
  }
  info.BitsPerPixel = static_cast<TW_INT16>(fSetup.bitsPerPixel);
  info.Planar = fPlanar ? 1 : 0;
  info.PixelType = static_cast<TW_INT16>(fSetup.pixelType);
  info.Compression = fCompression;
}

// The row no band may pass, so that Interruption finds the cursor exactly there on the next
// request. With 1100 rows and a jam on this page, a band at row 500 with room for 100 is cut to
// 50. Later planes run to the end, as the page was already scanned with the first.
int32_t ImageJob::StopRow() const {
  int32_t row = fRowsToDeliver;
  if (fPlaneIndex > 0) return row;
  if (fProfile.cancelAtRow >= 0) row = std::min(row, fProfile.cancelAtRow);
  if (fNumber == fProfile.paperJamPage) row = std::min(row, fLength / 2);
  return row;
}

// At the start of a band: the user's cancel or the jam, when they are due.
Reply ImageJob::Interruption() const {
  // Tiles of a band already begun are still delivered; an interruption waits for column 0. When
  // both are due, the cancel is reported rather than the jam.
  if (fPlaneIndex > 0 || fNextCol > 0) return Reply::Success();
  if (fProfile.cancelAtRow >= 0 && fNextRow >= fProfile.cancelAtRow && fNextRow < fRowsToDeliver) {
    return Reply::Code(TWRC_CANCEL);
  }
  if (fNumber == fProfile.paperJamPage && fNextRow >= fLength / 2) {
    return Reply::Failure(TWCC_PAPERJAM);
  }
  return Reply::Success();
}

// The row just waited for counts as scanned, so a cancel heard after row 12 of a band from 10
// returns 13, three rows. Without a delay nobody is asked and the full range is returned.
int32_t ImageJob::ScanRows(int32_t from, int32_t to) const {
  if (fProfile.rowDelayUs == 0) return to;
  for (int32_t row = from; row < to; ++row) {
    std::this_thread::sleep_for(std::chrono::microseconds(fProfile.rowDelayUs));
    if (!korvel::source::TransferGoesOn(row + 1, Lines())) return row + 1;
  }
  return to;
}

Plane ImageJob::CurrentPlane() const {
  if (!fPlanar) return Plane::chunky;
  return std::array{Plane::red, Plane::green, Plane::blue}[fPlaneIndex];
}

// Only the last tile of a band moves the cursor down, so a width of 1000 in tiles of 400 takes
// three calls (400, 400, 200) before the rows count. Passing the last row starts the next plane.
// Delivered rows follow the first plane alone, or a planar image would start again from 0.
void ImageJob::Advance(int32_t cols, int32_t rows) {
  fNextCol += cols;
  if (fNextCol < fWidth) return;
  fNextCol = 0;
  fNextRow += rows;
  if (fPlaneIndex == 0) fRowsDelivered = fNextRow;
  if (fNextRow < fRowsToDeliver) return;
  fNextRow = 0;
  ++fPlaneIndex;
  if (fPlaneIndex >= (fPlanar ? 3 : 1)) fFinished = true;
}

Reply ImageJob::WriteStrip(std::span<uint8_t> buffer, TW_IMAGEMEMXFER& xfer) {
  const Plane plane = CurrentPlane();
  const int32_t tile = fProfile.stripColumns > 0 ? std::min(fProfile.stripColumns, fWidth) : fWidth;
  const int32_t cols = std::min(tile, fWidth - fNextCol);
  // The band's height is settled at its first tile and kept for the others, so all tiles cover the
  // same rows. It is worked out from the full tile width, which is never less than that of the
  // last tile.
  if (fNextCol == 0) {
    const uint32_t bandRowBytes = AlignedRowBytes(fSetup, tile, plane, kRowAlignment);
    fBandRows = std::min(RowsPerBuffer(static_cast<uint32_t>(buffer.size()), bandRowBytes),
                         StopRow() - fNextRow);
    // A band cancelled while it is scanned carries the rows scanned so far;
    // the next request ends the transfer.
    fBandRows = ScanRows(fNextRow, fNextRow + fBandRows) - fNextRow;
  }
  const korvel::source::StripRows strip{fNextCol,
                                        cols,
                                        fNextRow,
                                        fBandRows,
                                        StripRowBytes(fSetup, cols, plane),
                                        AlignedRowBytes(fSetup, cols, plane, kRowAlignment)};
  const auto row = [&](int32_t y, uint8_t* out) {
    const std::span<uint8_t> bytes(out, strip.rowBytes);
    if (!RenderStrip(fRenderer, Strip{fNextCol, cols, y, 1}, RowLayout{strip.rowBytes, plane},
                     bytes)) {
      return false;
    }
    if (fVanilla) InvertPixels(bytes, cols);
    return true;
  };
  const Reply reply = korvel::source::WriteStrip(buffer, strip, row, xfer);
  // A failed write leaves the cursor in place, so a repeated request starts at the same strip.
  if (reply.rc == TWRC_SUCCESS) Advance(cols, strip.rows);
  return reply;
}

// Packed sizes are known only after packing, so rows are added one by one until the next would
// overflow the buffer. That row is dropped and rendered again on the next request. Strips here
// span the full width and ignore the profile's tiles.
Reply ImageJob::WritePackedStrip(std::span<uint8_t> buffer, TW_IMAGEMEMXFER& xfer) {
  const Plane plane = CurrentPlane();
  const uint32_t rowBytes = StripRowBytes(fSetup, fWidth, plane);
  fScratchRow.resize(rowBytes);
  size_t written = 0;
  int32_t rows = 0;
  while (fNextRow + rows < StopRow()) {
    const Strip strip{0, fWidth, fNextRow + rows, 1};
    if (!RenderStrip(fRenderer, strip, RowLayout{rowBytes, plane}, fScratchRow)) {
      return Reply::Failure(TWCC_BUMMER);
    }
    if (fVanilla) InvertPixels(fScratchRow, fWidth);
    const std::vector<uint8_t> packed = PackBits(fScratchRow);
    if (written + packed.size() > buffer.size()) break;
    std::memcpy(buffer.data() + written, packed.data(), packed.size());
    written += packed.size();
    ++rows;
  }
  // Not even one packed row fitted, so the buffer is too small to make progress.
  if (rows == 0) return Reply::Failure(TWCC_BADVALUE);
  xfer.Compression = TWCP_PACKBITS;
  // This is the size of a row once unpacked; BytesWritten holds the packed total.
  xfer.BytesPerRow = rowBytes;
  xfer.Columns = static_cast<TW_UINT32>(fWidth);
  xfer.Rows = static_cast<TW_UINT32>(rows);
  xfer.XOffset = 0;
  xfer.YOffset = static_cast<TW_UINT32>(fNextRow);
  xfer.BytesWritten = static_cast<TW_UINT32>(written);
  Advance(fWidth, rows);
  return Reply::Success();
}

Reply ImageJob::NextStrip(TW_IMAGEMEMXFER& xfer, korvel::source::RequestNotes& line) {
  line.Add("flags", xfer.Memory.Flags);
  line.Add("length", xfer.Memory.Length);
  if (fProfile.refuseBufferAbovePreferred && xfer.Memory.Length > fPreferred) {
    return Reply::Failure(TWCC_BADVALUE);
  }
  const korvel::source::StripBuffer access(fMemory, xfer.Memory);
  if (access.Bytes().empty()) return Reply::Failure(TWCC_BADVALUE);
  if (const Reply stop = Interruption(); stop.rc != TWRC_SUCCESS) {
    // A cancel ends the image, whereas a jam leaves it unfinished.
    if (stop.rc == TWRC_CANCEL) fFinished = true;
    return stop;
  }
  Reply reply = Reply::Success();
  // With no rows to deliver, no strip could move the cursor to the end, so an empty strip finishes
  // the image here.
  if (fRowsToDeliver == 0) {
    xfer.Compression = fCompression;
    xfer.BytesPerRow = StripRowBytes(fSetup, fWidth, CurrentPlane());
    xfer.Columns = static_cast<TW_UINT32>(fWidth);
    xfer.Rows = xfer.XOffset = xfer.YOffset = xfer.BytesWritten = 0;
    fFinished = true;
  } else {
    reply = fCompression == TWCP_NONE ? WriteStrip(access.Bytes(), xfer)
                                      : WritePackedStrip(access.Bytes(), xfer);
    if (reply.rc != TWRC_SUCCESS) return reply;
  }
  // The writers set offsets within the image; the base is added once, after them, for empty strips
  // too.
  xfer.YOffset += fRowBase;
  line.Add("out.rows", xfer.Rows);
  line.Add("out.yoffset", xfer.YOffset);
  line.Add("out.xoffset", xfer.XOffset);
  return fFinished ? Reply::Code(TWRC_XFERDONE) : reply;
}

// There is no partial result: a cancel row anywhere inside the image cancels the whole transfer,
// and a jam fails it before any scanning time is spent. A cancel heard only after the last row
// still yields the full length and counts as a complete scan.
Reply ImageJob::Native(TW_HANDLE& handle) {
  if (fProfile.cancelAtRow >= 0 && fProfile.cancelAtRow < fLength) {
    fFinished = true;
    return Reply::Code(TWRC_CANCEL);
  }
  if (fNumber == fProfile.paperJamPage) return Reply::Failure(TWCC_PAPERJAM);
  if (ScanRows(0, fLength) < fLength) {
    fFinished = true;
    return Reply::Code(TWRC_CANCEL);
  }
  const std::optional<TW_HANDLE> dib = ScanDib(fMemory, fSetup);
  if (!dib) return Reply::Failure(TWCC_BUMMER);
  handle = *dib;
  fRowsDelivered = fLength;
  fFinished = true;
  return Reply::Code(TWRC_XFERDONE);
}

Reply ImageJob::File(const std::string& path, uint16_t format) {
  if (fProfile.cancelAtRow >= 0 && fProfile.cancelAtRow < fLength) {
    fFinished = true;
    return Reply::Code(TWRC_CANCEL);
  }
  if (fNumber == fProfile.paperJamPage) return Reply::Failure(TWCC_PAPERJAM);
  if (ScanRows(0, fLength) < fLength) {
    fFinished = true;
    return Reply::Code(TWRC_CANCEL);
  }
  // The format is checked only after the scanning time has passed. This failure and a failed write
  // both leave the image unfinished.
  if (!korvel::source::IsFileFormat(format)) return Reply::Failure(TWCC_BADVALUE);
  if (WriteScanFile(fSetup, format, path)) return Reply::Failure(TWCC_FILEWRITEERROR);
  fRowsDelivered = fLength;
  fFinished = true;
  return Reply::Code(TWRC_XFERDONE);
}

}  // namespace vscan
