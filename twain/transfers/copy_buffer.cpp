/*
 * Brings the strips of a memory transfer into the destination image by one of two paths.
 * CopyBuffer takes a strip from a separate buffer, clips it to the image and converts it row by
 * row. For strips the source writes straight into the image, RowsFitInPlace must first accept the
 * layout, and FinishRowsInPlace then corrects colour order and padding where the rows lie. Both
 * paths refuse a strip whose numbers reach beyond its memory or the bytes written, and both widen
 * grec.ReceivedRect for an accepted strip that touches the image.
 */
#include "twain/transfers/copy_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "twain/connection/global_block.h"
#include "twain/connection/trace_log.h"
#include "twain/transfers/rgb_order.h"
#include "twain/transfers/swap_red_blue.h"

namespace {

constexpr const char* kRoutine = "CopyBuffer";

// The bytes of the strip's memory that may be read.
struct TSourceBytes {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
};

// The image format each depth is written into; none for depths not handled.
std::optional<TKVPixelFormat> DestinationFormat(uint32_t bitsPerPixel, bool native) {
  // CopyRow switches on the same depths and the same native flag, so the two must change together:
  // a format chosen here sets the bytes per pixel that CopyRow writes. An empty result equals no
  // image format, which makes WriteStrip skip the copy.
  switch (bitsPerPixel) {
    case 1:
      return kv1g;
    case 8:
      return native ? kv8g : kv24RGB;
    case 16:
      return native ? kv16g : kv24RGB;
    case 24:
      return kv24RGB;
    case 48:
      return native ? kv48RGB : kv24RGB;
    default:
      return std::nullopt;
  }
}

// Goes bit by bit because the strip may start inside a destination byte, whose other bits must
// survive. The highest bit is the leftmost pixel: with firstBit 10, source bit 0 (mask 0x80) lands
// in dst[1] under mask 0x20.
void CopyBits(const uint8_t* src, uint8_t* dst, uint32_t firstBit, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const bool set = (src[i >> 3] & (0x80u >> (i & 7))) != 0;
    const uint32_t bit = firstBit + i;
    const auto mask = static_cast<uint8_t>(0x80u >> (bit & 7));
    dst[bit >> 3] = static_cast<uint8_t>(set ? dst[bit >> 3] | mask : dst[bit >> 3] & ~mask);
  }
}

// One row of cols pixels, from the source row to the destination at xoff;
// colour as blue, green, red unless `rgb`.
void CopyRow(const uint8_t* src, uint8_t* dst, uint32_t bitsPerPixel, bool native, bool rgb,
             uint32_t xoff, uint32_t cols) {
  switch (bitsPerPixel) {
    case 1:
      CopyBits(src, dst, xoff, cols);
      break;
    case 8:
      if (native) {
        std::memcpy(dst + xoff, src, cols);
      } else {
        // One grey byte becomes three equal ones, so column 4 starts at destination byte 12.
        for (uint8_t *d = dst + 3 * size_t{xoff}, *end = d + 3 * size_t{cols}; d != end; d += 3) {
          d[0] = d[1] = d[2] = *src++;
        }
      }
      break;
    case 16:
      if (native) {
        std::memcpy(dst + 2 * size_t{xoff}, src, 2 * size_t{cols});
      } else {
        // Little-endian samples: the high byte is the second.
        for (uint8_t *d = dst + 3 * size_t{xoff}, *end = d + 3 * size_t{cols}; d != end; d += 3) {
          // A sample of 0x1234 lies in memory as 34 12, so 0x12 is kept and the low byte is
          // dropped.
          d[0] = d[1] = d[2] = src[1];
          src += 2;
        }
      }
      break;
    case 24:
      if (rgb) {
        std::memcpy(dst + 3 * size_t{xoff}, src, 3 * size_t{cols});
      } else {
        korvel::engine::SwapRedAndBlue(src, dst + 3 * size_t{xoff}, cols);
      }
      break;
    case 48:
      if (native) {
        std::memcpy(dst + 6 * size_t{xoff}, src, 6 * size_t{cols});
      } else {
        // The high byte of each little-endian sample.
        const size_t first = rgb ? 1 : 5, last = rgb ? 5 : 1;
        for (uint8_t *d = dst + 3 * size_t{xoff}, *end = d + 3 * size_t{cols}; d != end; d += 3) {
          d[0] = src[first];
          d[1] = src[3];
          d[2] = src[last];
          src += 6;
        }
      }
      break;
    default:
      break;
  }
}

// The bytes the copy reads: every row but the last in full, and of the last
// only what its columns use. Empty when they fit both the buffer and what
// the source wrote; otherwise the limit passed and by how much.
std::string StripOverrun(const twain::TW_IMAGEMEMXFER& strip, uint64_t buffer,
                         uint32_t bitsPerPixel, uint32_t rows, uint32_t cols) {
  // Rounded up to whole bytes: 10 columns of 1 bit need 2. The sums are 64-bit because the strip's
  // 32-bit numbers could overflow when multiplied.
  const uint64_t rowBytes = (uint64_t{cols} * bitsPerPixel + 7) / 8;
  // Needs at least one row, since rows - 1 is unsigned. With 3 rows of 304 bytes and 100 columns
  // of 24 bits this is 2 * 304 + 300 = 908, so a source may leave out the last row's padding.
  const uint64_t read = uint64_t{rows - 1} * strip.BytesPerRow + rowBytes;
  const auto beyond = [read](uint64_t size, const char* limit) {
    return "Strip reads " + std::to_string(read) + " bytes, " + std::to_string(read - size) +
           " more than " + limit + std::to_string(size);
  };
  if (read > buffer) return beyond(buffer, "the buffer's ");
  if (read > strip.BytesWritten) return beyond(strip.BytesWritten, "BytesWritten ");
  return {};
}

// Right and bottom are inclusive: 100 columns from 0 give right 99, and 32 rows from 64 give
// bottom 95. The result is a bounding box, so it also spans gaps between strips.
void GrowReceivedRect(TGrec& grec, uint32_t xoff, uint32_t yoff, uint32_t cols, uint32_t rows) {
  RECT& r = grec.ReceivedRect;
  r.left = std::min<LONG>(r.left, static_cast<LONG>(xoff));
  r.top = std::min<LONG>(r.top, static_cast<LONG>(yoff));
  r.right = std::max<LONG>(r.right, static_cast<LONG>(xoff + cols - 1));
  r.bottom = std::max<LONG>(r.bottom, static_cast<LONG>(yoff + rows - 1));
}

std::string StripText(const twain::TW_IMAGEMEMXFER& s, uint32_t bitsPerPixel) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Comp=%d BytesPerRow=%u Cols=%u Rows=%u XOff=%u YOff=%u BytesWrt=%u BitsPerPx=%u",
                static_cast<int>(s.Compression), static_cast<unsigned>(s.BytesPerRow),
                static_cast<unsigned>(s.Columns), static_cast<unsigned>(s.Rows),
                static_cast<unsigned>(s.XOffset), static_cast<unsigned>(s.YOffset),
                static_cast<unsigned>(s.BytesWritten), bitsPerPixel);
  return text;
}

std::string TargetText(const TGrec& grec, const void* handle, const void* src,
                       const TKVBitmap& image, uint32_t cols, uint32_t rows) {
  char text[200];
  std::snprintf(text, sizeof text,
                "SrcH=%p SrcPtr=%p NativPxFrmt=%u DestPixFrmt=%u DestSize:%ux%u colrowCount:%ux%u",
                handle, src, grec.NativePixelFormat ? 1u : 0u,
                static_cast<unsigned>(image.PixelFormat()), static_cast<unsigned>(image.Width()),
                static_cast<unsigned>(image.Height()), cols, rows);
  return text;
}

// Rows or columns of a strip that lie inside an image extent.
uint32_t Clipped(uint32_t offset, uint32_t count, int32_t extent) {
  // Added in 64 bits, as offset plus count could wrap in 32. For an extent of 100, offset 90 with
  // count 20 gives 10, and offset 100 gives 0.
  const uint64_t end = uint64_t{offset} + count;
  if (end <= static_cast<uint64_t>(extent)) return count;
  return offset >= static_cast<uint64_t>(extent) ? 0 : static_cast<uint32_t>(extent - offset);
}

bool WriteStrip(TGrec& grec, TKVBitmap& image, uint32_t bitsPerPixel, const TSourceBytes& source,
                const twain::TW_IMAGEMEMXFER& strip, void* handle) {
  const uint32_t xoff = strip.XOffset;
  const uint32_t yoff = strip.YOffset;
  const uint32_t rows = Clipped(yoff, strip.Rows, image.Height());
  const uint32_t cols = Clipped(xoff, strip.Columns, image.Width());
  KVTW_Log(kRoutine, TargetText(grec, handle, source.data, image, cols, rows));
  // A strip wholly outside the image is no failure. Returning here also keeps rows - 1 in
  // StripOverrun from wrapping.
  if (rows == 0 || cols == 0) return true;
  if (source.data == nullptr) {
    KVTW_Log(kRoutine, "Strip without memory");
    return false;
  }
  // Checked with the clipped counts, so rows and columns outside the image need not be present in
  // the buffer.
  const std::string overrun = StripOverrun(strip, source.size, bitsPerPixel, rows, cols);
  if (!overrun.empty()) {
    KVTW_Log(kRoutine, overrun);
    return false;
  }
  GrowReceivedRect(grec, xoff, yoff, cols, rows);
  // A strip whose depth does not lead to the image's format counts as received and gives true, but
  // no pixel is copied. CopyRow relies on this test, as it writes by depth without knowing the
  // image's row size.
  if (DestinationFormat(bitsPerPixel, grec.NativePixelFormat) != image.PixelFormat()) return true;
  const size_t bytesPerRow = strip.BytesPerRow;
  const bool rgb = korvel::engine::KeepsRgbOrder(grec);
  image.CommitRows(static_cast<int32_t>(yoff), static_cast<int32_t>(rows));
  for (uint32_t r = 0; r < rows; ++r) {
    // The source advances by the strip's own BytesPerRow, padding included, while the image finds
    // its rows itself, so the two row lengths may differ.
    CopyRow(source.data + r * bytesPerRow, image.Scanline(static_cast<int32_t>(yoff + r)),
            bitsPerPixel, grec.NativePixelFormat, rgb, xoff, cols);
  }
  return true;
}

// Depths whose rows the source writes as the image stores them, or with red
// and blue exchanged; 1-bit rows only in whole bytes, since a copy keeps the
// bits beyond a row's last column.
bool InPlaceDepth(uint32_t bitsPerPixel, bool native, int32_t width) {
  // Without the native flag, 8, 16 and 48 bits change their size per pixel on the way to 24, which
  // cannot be done where the rows lie.
  switch (bitsPerPixel) {
    case 1:
      return width % 8 == 0;
    case 8:
    case 16:
    case 48:
      return native;
    case 24:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool RowsFitInPlace(const TGrec& grec, const TKVBitmap& image, const twain::TW_IMAGEINFO& info,
                    const twain::TW_IMAGEMEMXFER& strip) {
  // BitsPerPixel is a signed 16-bit field; going through uint16_t keeps a negative value from
  // spreading into the upper bits.
  const auto bitsPerPixel = static_cast<uint32_t>(static_cast<uint16_t>(info.BitsPerPixel));
  // The rows are not moved afterwards, so offset, width and row length must match the image
  // exactly. The end row is summed in 64 bits so that a huge YOffset cannot wrap into range.
  return strip.XOffset == 0 && strip.Columns == static_cast<uint32_t>(image.Width()) &&
         strip.BytesPerRow == static_cast<uint32_t>(image.RowLen()) &&
         uint64_t{strip.YOffset} + strip.Rows <= static_cast<uint64_t>(image.Height()) &&
         InPlaceDepth(bitsPerPixel, grec.NativePixelFormat, image.Width()) &&
         DestinationFormat(bitsPerPixel, grec.NativePixelFormat) == image.PixelFormat();
}

// Call it after RowsFitInPlace has accepted the same strip: nothing is clipped here, and the rows
// are changed inside the image itself.
bool FinishRowsInPlace(TGrec& grec, TKVBitmap& image, const twain::TW_IMAGEINFO& info,
                       const twain::TW_IMAGEMEMXFER& strip) {
  const auto bitsPerPixel = static_cast<uint32_t>(static_cast<uint16_t>(info.BitsPerPixel));
  KVTW_Log(kRoutine, StripText(strip, bitsPerPixel));
  const uint32_t rows = strip.Rows, cols = strip.Columns;
  KVTW_Log(kRoutine, TargetText(grec, strip.Memory.TheMem, strip.Memory.TheMem, image, cols, rows));
  const std::string overrun = StripOverrun(strip, strip.Memory.Length, bitsPerPixel, rows, cols);
  const bool written = overrun.empty();
  if (written) {
    GrowReceivedRect(grec, 0, strip.YOffset, cols, rows);
    const size_t used = (size_t{cols} * bitsPerPixel + 7) / 8;
    const bool rgb = korvel::engine::KeepsRgbOrder(grec);
    for (uint32_t r = 0; r < rows; ++r) {
      uint8_t* row = image.Scanline(static_cast<int32_t>(strip.YOffset + r));
      if (bitsPerPixel == 24 && !rgb) korvel::engine::SwapRedAndBlueInPlace(row, cols);
      // The padding of a row stays zero, as a copy leaves it.
      std::memset(row + used, 0, static_cast<size_t>(image.RowLen()) - used);
    }
  } else {
    // Refused, as a copy would be: nothing of it is kept.
    KVTW_Log(kRoutine, overrun);
    // Clears the whole length offered to the source, not just BytesWritten, because a refused
    // strip's numbers do not tell which bytes it touched.
    std::memset(strip.Memory.TheMem, 0, strip.Memory.Length);
  }
  KVTW_LogResult(kRoutine, written);
  return written;
}

// A locked handle and a plain pointer both end up as a TSourceBytes for WriteStrip. A refused
// strip gives false, while an exception passes on to the caller.
bool CopyBuffer(TGrec& grec, TKVBitmap& image, const twain::TW_IMAGEINFO& info, bool lock,
                const twain::TW_IMAGEMEMXFER& strip) {
  const auto bitsPerPixel = static_cast<uint32_t>(static_cast<uint16_t>(info.BitsPerPixel));
  KVTW_Log(kRoutine, StripText(strip, bitsPerPixel));
  void* const mem = strip.Memory.TheMem;
  const uint32_t length = strip.Memory.Length;
  bool written = false;
  try {
    if (lock && (strip.Memory.Flags & twain::TWMF_HANDLE) != 0) {
      const korvel::gmem::TLockedBlock block(static_cast<HGLOBAL>(mem), grec.Memory);
      // The smaller of the block's real size and the stated length counts: a 4096-byte block
      // announced as 8192 may be read up to 4096. The block object lives until WriteStrip has
      // returned, so the memory stays locked during the copy.
      const TSourceBytes source{block.Data(), std::min<uint64_t>(block.Size(), length)};
      written = WriteStrip(grec, image, bitsPerPixel, source, strip, mem);
    } else {
      // A plain pointer carries no size of its own, so Memory.Length is the sole bound on the
      // buffer here.
      const TSourceBytes source{static_cast<const uint8_t*>(mem), length};
      written = WriteStrip(grec, image, bitsPerPixel, source, strip, mem);
    }
  } catch (const std::exception& e) {
    KVTW_Log(kRoutine, std::string("Exception : \"") + e.what() + "\"");
    throw;
  }
  KVTW_LogResult(kRoutine, written);
  return written;
}
