// What the scripted source does, read from the file that KORVEL_SCRIPTED_SOURCE
// names, and the image bytes it hands over.
//
// One "key = value" a line; "#" starts a comment line:
//   width, length        the description before the transfer (-1: unknown)
//   length_after         ImageLength once the transfer is done (default: length)
//   image_rows           the rows of the native DIB and the file (default:
//                        length_after)
//   bits                 BitsPerPixel: 8 (grey) or 24 (RGB)
//   preferred            TW_SETUPMEMXFER.Preferred
//   strip                one answer to DAT_IMAGEMEMXFER, in the order asked:
//                        rc BytesPerRow Columns Rows XOffset YOffset BytesWritten
//   repeat_last_strip    yes: the last strip answers every further request
//   tamper_memory        yes: answers other than a strip write the source's own
//                        memory description into the request's record
//   xfer_rc              the answer to a native or file transfer (default 6)
//   dib_bytes            the size of the native DIB's block (default: all of it)
//   file_bytes           the bytes of the transfer file (default: all of it)
//   file_hold            a path: once the transfer file is written, the file
//                        transfer waits until that path exists (a minute at most)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scripted {

struct Strip {
  uint16_t rc = 0;
  uint32_t bytesPerRow = 0, columns = 0, rows = 0, xOffset = 0, yOffset = 0, bytesWritten = 0;
};

struct Script {
  int32_t width = 16;
  int32_t length = 4;
  std::optional<int32_t> lengthAfter;
  std::optional<int32_t> imageRows;
  int16_t bits = 8;
  uint32_t preferred = 65536;
  std::vector<Strip> strips;
  bool repeatLastStrip = false;
  bool tamperMemory = false;
  uint16_t xferRc = 6;
  std::optional<size_t> dibBytes;
  std::optional<size_t> fileBytes;
  std::string fileHold;

  int32_t LengthAfter() const { return lengthAfter.value_or(length); }
  int32_t ImageRows() const { return imageRows.value_or(LengthAfter()); }
};

// The script of the file; the defaults when it cannot be read.
Script ReadScript(const std::string& path);

// Byte k of a strip whose first row is yOffset: the same pattern wherever the
// strip lies in the buffer, so a test can tell every byte from its place.
inline uint8_t StripByte(uint32_t yOffset, uint32_t bytesPerRow, size_t k) {
  return static_cast<uint8_t>((uint64_t{yOffset} * bytesPerRow + k) % 251);
}

// Grey (or each colour sample) of pixel (x, y) of the native and file image.
inline uint8_t ImageSample(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 16 + y); }

// A packed DIB (header, grey table for 8 bits, bottom-up rows) of the image.
std::vector<uint8_t> PackedDIB(int32_t width, int32_t length, int16_t bits);
// The same image as a BMP file.
std::vector<uint8_t> BMPFile(int32_t width, int32_t length, int16_t bits);

}  // namespace scripted
