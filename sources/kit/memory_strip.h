// One strip of a memory transfer: whole rows that the driver writes into the
// application's buffer, bytesPerRow apart, each padded with zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "sources/kit/reply.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::source {

// Writes the strip's columns of image row `y` into `out`; false when the
// device cannot.
using StripRowWriter = std::function<bool(int32_t y, uint8_t* out)>;

struct StripRows {
  int32_t firstCol = 0;  // XOffset and Columns
  int32_t cols = 0;
  int32_t firstRow = 0;  // YOffset and Rows
  int32_t rows = 0;
  uint32_t rowBytes = 0;     // the bytes of one row's pixels
  uint32_t bytesPerRow = 0;  // at least rowBytes
};

// Writes the strip into `buffer` and describes it, uncompressed, in `xfer`:
// TWCC_BADVALUE, writing nothing, when it has no row or the buffer cannot
// hold it; TWCC_BUMMER when the device fails a row.
Reply WriteStrip(std::span<uint8_t> buffer, const StripRows& strip, const StripRowWriter& row,
                 twain::TW_IMAGEMEMXFER& xfer);

// Writes the next row of the image into `out`; false, writing nothing, when
// no row follows now.
using StripRowSource = std::function<bool(uint8_t* out)>;

// For a device whose rows come as it reads them, a page of unknown length
// among them: the strip of the rows `next` gives, at most `strip.rows` and
// as many as `buffer` holds, from row `strip.firstRow`. As WriteStrip, with
// xfer.Rows the rows that came; nothing written, Rows 0, when none did.
Reply WriteComingRows(std::span<uint8_t> buffer, StripRows strip, const StripRowSource& next,
                      twain::TW_IMAGEMEMXFER& xfer);

// The whole rows of `bytesPerRow` that `buffer` holds.
int32_t RowsFitting(std::span<const uint8_t> buffer, uint32_t bytesPerRow);

}  // namespace korvel::source
