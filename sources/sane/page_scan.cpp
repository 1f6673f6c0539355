/*
 * Starts a page and turns the device's byte stream into whole rows. StartPage vets the announced
 * parameters before a PageScan is built on them. Single-frame pages are read row by row, either
 * one ahead through HasRow and TakeRow or directly into the caller's memory; a three-pass page is
 * first read completely into three planes and then interleaved per row. A failure is kept as the
 * fault and ends the page, while a plain end of data leaves no fault.
 */
#include "sources/sane/page_scan.h"

#include <algorithm>
#include <cstring>

#include "image/image_limits.h"
#include "sources/sane/checked_text.h"
#include "sources/sane/sane_client.h"
#include "sources/sane/sane_log.h"
#include "sources/sane/status_map.h"

namespace ksane {
namespace {

namespace saneworker = korvel::saneworker;

// A backend that keeps answering "no data yet" in blocking mode is broken.
constexpr int kMaxEmptyReads = 1000000;
// Lines a backend may send past the length it announced before EOF; read and dropped.
constexpr int32_t kMaxExtraLines = 64;
// Caps one request at 1048576 bytes, which also keeps the size_t remainder within SANE_Int.
constexpr SANE_Int kMaxReadChunk = 1 << 20;

// The results match the R, G, B order in which Interleave walks the planes. The -1 for other
// formats must be tested before it is used as an index into fPlanes.
int FrameIndex(const SANE_Frame& field) {
  switch (RawValue(field)) {
    case SANE_FRAME_RED:
      return 0;
    case SANE_FRAME_GREEN:
      return 1;
    case SANE_FRAME_BLUE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

PageStart StartPage(SANE_Handle handle) {
  PageStart start;
  start.status = saneworker::Start(handle);
  if (start.status != SANE_STATUS_GOOD) return start;
  SANE_Parameters parameters{};
  start.status = saneworker::GetParameters(handle, &parameters);
  if (start.status != SANE_STATUS_GOOD) return start;
  ShapeCheck check = CheckParameters(parameters);
  if (!check.shape) {
    // The SANE calls themselves succeeded, so the status is replaced here; otherwise a refused
    // page would look like a good one.
    start.status = SANE_STATUS_IO_ERROR;
    start.error = "the device describes an image the source cannot take: " + check.error;
    Log(start.error);
    return start;
  }
  const ImageShape& shape = *check.shape;
  // Dividing the limit instead of multiplying width by lines avoids an overflow with huge
  // announced sizes. An unknown length cannot be judged here, so ReadSingleRow checks it as the
  // image grows.
  if (shape.KnownLength() && shape.width > KVMaxImagePixels() / shape.lines) {
    start.status = SANE_STATUS_IO_ERROR;
    start.error = "the device announces " + std::to_string(shape.width) + " x " +
                  std::to_string(shape.lines) + " pixels, beyond the limit of " +
                  std::to_string(KVMaxImagePixels());
    Log(start.error);
    return start;
  }
  start.shape = shape;
  // A three-pass page has to begin with a red, green or blue frame. The shape is withdrawn again,
  // so it never stands beside a failed status.
  if (start.shape->frames == Frames::threePass && FrameIndex(parameters.format) < 0) {
    start.shape.reset();
    start.status = SANE_STATUS_IO_ERROR;
  }
  return start;
}

// fRow is sized by RowBytes(), which reads fShape; this works because fShape is declared before
// fRow.
PageScan::PageScan(SANE_Handle handle, ImageShape shape)
    : fHandle(handle), fShape(shape), fRow(RowBytes()) {}

uint32_t PageScan::RowBytes() const {
  return fShape.frames == Frames::threePass ? fShape.packedBytes : fShape.lineBytes;
}

// Sets fEnded along with the fault, so HasRow asks the device for nothing more.
void PageScan::Fail(SANE_Status status, const std::string& text) {
  fFault = status;
  fEnded = true;
  Log(text);
}

// Repeats short reads until the count is reached. False alone does not tell an end of frame from
// an error: callers that care look at fFault, which stays unset at EOF.
bool PageScan::ReadBytes(uint8_t* out, size_t bytes) {
  size_t got = 0;
  int empty = 0;
  while (got < bytes) {
    const SANE_Int wanted = static_cast<SANE_Int>(std::min<size_t>(bytes - got, kMaxReadChunk));
    SANE_Int length = 0;
    const SANE_Status status = saneworker::Read(fHandle, out + got, wanted, &length);
    if (status == SANE_STATUS_EOF) {
      if (got != 0) Log("the device ended a line early; the part line is dropped");
      return false;
    }
    if (status != SANE_STATUS_GOOD) {
      Fail(status, "reading the image: " + ReasonOf(status));
      return false;
    }
    // A length outside the request would move `got` past the bytes really filled, or wrap it when
    // negative.
    if (length < 0 || length > wanted) {
      Fail(SANE_STATUS_IO_ERROR, "the device claims " + std::to_string(length) +
                                     " bytes read into a buffer of " + std::to_string(wanted));
      return false;
    }
    // Empty reads are counted over the whole call and are not reset when data arrives.
    if (length == 0 && ++empty > kMaxEmptyReads) {
      Fail(SANE_STATUS_IO_ERROR, "the device sends no data");
      return false;
    }
    got += static_cast<size_t>(length);
  }
  return true;
}

bool PageScan::ReadSingleRow(uint8_t* out) {
  if (fShape.KnownLength() && fRowsRead == fShape.lines) {
    // The image is complete; what the device still sends before EOF is dropped.
    for (int32_t extra = 0; extra <= kMaxExtraLines; ++extra) {
      if (!ReadBytes(fRow.data(), fRow.size())) return false;
    }
    Log("the device sends more lines than it announced; the rest is dropped");
    saneworker::Cancel(fHandle);
    return false;
  }
  // Checks the size including the row about to be read. With a limit of 100 pixels and a width of
  // 30, the third row passes (100 / 3 = 33) and the fourth is refused (100 / 4 = 25).
  if (!fShape.KnownLength() && fShape.width > KVMaxImagePixels() / (fRowsRead + 1)) {
    Fail(SANE_STATUS_IO_ERROR,
         "the image grows beyond the limit of " + std::to_string(KVMaxImagePixels()) + " pixels");
    return false;
  }
  if (!ReadBytes(out, fRow.size())) return false;
  if (fShape.depth == 1) {
    // SANE lineart has 1 as black; TWAIN's chocolate 0.
    for (size_t i = 0; i < fRow.size(); ++i) out[i] = static_cast<uint8_t>(~out[i]);
  }
  return true;
}

bool PageScan::ReadFrames() {
  fFramesRead = true;
  SANE_Parameters parameters{};
  saneworker::GetParameters(fHandle, &parameters);
  for (int frame = 0; frame < 3; ++frame) {
    const int index = FrameIndex(parameters.format);
    // Frames may come in any colour order, but each must match the first one's geometry, and a
    // colour whose plane already has rows is refused as a repeat.
    if (index < 0 || !SameFrameGeometry(fShape, parameters) || fPlanes[index].Rows() != 0) {
      Fail(SANE_STATUS_IO_ERROR, "the frames of the three-pass scan do not fit together");
      return false;
    }
    fPlanes[index] = korvel::source::RowStore(fShape.lineBytes);
    for (int32_t row = 0; row < fShape.lines; ++row) {
      if (!ReadBytes(fPlanes[index].Append(), fShape.lineBytes)) {
        if (!fFault) Fail(SANE_STATUS_IO_ERROR, "a frame of the three-pass scan ended early");
        return false;
      }
    }
    uint8_t end;
    // Asks for one byte past the frame, which should meet EOF. Getting it means the frame is too
    // long; a read error also returns false, so the fault is tested next.
    if (ReadBytes(&end, 1)) {
      Fail(SANE_STATUS_IO_ERROR, "a frame of the three-pass scan is longer than announced");
      return false;
    }
    if (fFault) return false;
    if (parameters.last_frame || frame == 2) break;
    const SANE_Status status = saneworker::Start(fHandle);
    if (status != SANE_STATUS_GOOD ||
        saneworker::GetParameters(fHandle, &parameters) != SANE_STATUS_GOOD) {
      Fail(status == SANE_STATUS_GOOD ? SANE_STATUS_IO_ERROR : status,
           "starting the next frame: " + ReasonOf(status));
      return false;
    }
  }
  // A device may mark an early frame as the last, which leaves the loop with planes unfilled;
  // Interleave needs all three.
  if (fPlanes[0].Rows() == 0 || fPlanes[1].Rows() == 0 || fPlanes[2].Rows() == 0) {
    Fail(SANE_STATUS_IO_ERROR, "the three-pass scan lacks a colour");
    return false;
  }
  return true;
}

void PageScan::Interleave(int32_t row) {
  const size_t sampleBytes = fShape.depth == 16 ? 2 : 1;
  const uint8_t* lines[3] = {fPlanes[0].Row(size_t(row)), fPlanes[1].Row(size_t(row)),
                             fPlanes[2].Row(size_t(row))};
  for (int32_t x = 0; x < fShape.width; ++x) {
    for (int plane = 0; plane < 3; ++plane) {
      // For 16-bit samples, green of pixel 2 goes from byte 4 of its plane to byte (2 * 3 + 1) * 2
      // = 14 of the row.
      std::memcpy(fRow.data() + (size_t(x) * 3 + plane) * sampleBytes,
                  lines[plane] + size_t(x) * sampleBytes, sampleBytes);
    }
  }
}

// Can be called repeatedly: a row already read ahead is reported again without touching the
// device. The read count therefore runs at most one ahead of the taken count.
bool PageScan::HasRow() {
  if (fPending) return true;
  if (fEnded) return false;
  bool read = false;
  if (fShape.frames == Frames::threePass) {
    if (!fFramesRead && !ReadFrames()) {
      fEnded = true;
      return false;
    }
    read = fRowsRead < fShape.lines;
    if (read) Interleave(fRowsRead);
  } else {
    read = ReadSingleRow(fRow.data());
  }
  if (!read) {
    fEnded = true;
    return false;
  }
  ++fRowsRead;
  fPending = true;
  return true;
}

const uint8_t* PageScan::TakeRow() {
  fPending = false;
  ++fRowsTaken;
  return fRow.data();
}

bool PageScan::TakeRowInto(uint8_t* out) {
  // A row read ahead sits in fRow and has to go out first, and three-pass rows are built there, so
  // both are copied. Otherwise the device's bytes land in `out` and both counters advance
  // together.
  if (fPending || fEnded || fShape.frames == Frames::threePass) {
    if (!HasRow()) return false;
    std::memcpy(out, TakeRow(), fRow.size());
    return true;
  }
  if (!ReadSingleRow(out)) {
    fEnded = true;
    return false;
  }
  ++fRowsRead;
  ++fRowsTaken;
  return true;
}

}  // namespace ksane
