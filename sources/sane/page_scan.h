// One page of a scan, from a successful sane_start to its end, delivered row
// by row in the layout of a TWAIN memory transfer: 1-bit rows with 0 as
// black, 16-bit samples in host order, colour as R, G, B. Rows are read only
// when asked for, one ahead, so the end of an image of unknown length is
// known with its last row. The frames of a three-pass scan are read whole,
// then put together. No image beyond the image pack's pixel limit is taken,
// and memory is taken as rows arrive, never for what the device announced.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sources/kit/row_store.h"
#include "sources/sane/image_shape.h"

namespace ksane {

// sane_start and the parameters of the page; the page, or why there is none.
struct PageStart;

class PageScan {
 public:
  PageScan(SANE_Handle handle, ImageShape shape);

  const ImageShape& Shape() const { return fShape; }
  // Bytes of each delivered row: the device's line with its padding, or the
  // packed colour row of a three-pass scan.
  uint32_t RowBytes() const;

  // True while another row follows.
  bool HasRow();
  // The next row, RowBytes() long, valid until the next call; call after HasRow.
  const uint8_t* TakeRow();
  // The next row into `out` (RowBytes() long), read from the device straight
  // there unless it was read ahead; false when the page has no more.
  bool TakeRowInto(uint8_t* out);
  int32_t RowsTaken() const { return fRowsTaken; }
  // Why the page stopped early, when it did.
  std::optional<SANE_Status> Fault() const { return fFault; }

 private:
  // Reads exactly `bytes` into `out`: false at the end of the frame or on a fault.
  bool ReadBytes(uint8_t* out, size_t bytes);
  bool ReadSingleRow(uint8_t* out);
  bool ReadFrames();
  void Interleave(int32_t row);
  void Fail(SANE_Status status, const std::string& text);

  SANE_Handle fHandle;
  ImageShape fShape;
  std::vector<uint8_t> fRow;
  bool fPending = false;
  bool fEnded = false;
  int32_t fRowsRead = 0;
  int32_t fRowsTaken = 0;
  std::optional<SANE_Status> fFault;
  // Three-pass: the red, green and blue planes of the whole image.
  korvel::source::RowStore fPlanes[3];
  bool fFramesRead = false;
};

struct PageStart {
  std::optional<ImageShape> shape;
  SANE_Status status = SANE_STATUS_GOOD;
  std::string error;  // parameters the source refuses
};

// sane_start and sane_get_parameters, checked.
PageStart StartPage(SANE_Handle handle);

}  // namespace ksane
