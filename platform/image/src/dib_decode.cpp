/*
 * Decodes uncompressed and bit-field DIBs into an image, either from a block in memory or through
 * a read callback. Both ways first have PlanDIB check the header, colour table and extent of the
 * rows, then size the image with AllocateFor, and then pass the stored rows one at a time to
 * TRowDecoder. The plan is complete before the image is touched, so a DIB refused there leaves it
 * unchanged. KeepableRows stops after the plan and only reports where rows lie that need no
 * decoding.
 */
#include "dib_decode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "image/image_error.h"
#include "pixel_access.h"

namespace kvimage {
namespace {

// Smallest header accepted; larger ones are read by their first 40 bytes, which share this layout.
constexpr uint32_t kHeaderSize = 40;
constexpr uint32_t kBI_RGB = 0;
constexpr uint32_t kBI_BITFIELDS = 3;

// Put together byte by byte, so neither the alignment of the data nor the byte order of the
// machine matters.
uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t LE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

[[noreturn]] void Fail(const std::string& why) { throw EKVImageError("Invalid DIB: " + why); }

int32_t DpiFromPelsPerMeter(int32_t ppm) {
  // An inch is 0.0254 m: 3780 pixels per metre give 96.012, rounded to 96. Zero and negative
  // values count as not given.
  return ppm > 0 ? static_cast<int32_t>(std::lround(ppm * 0.0254)) : 0;
}

struct THeader {
  uint32_t size;
  int32_t width;
  // Negative for rows stored top-down.
  int32_t height;
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  // 0 stands for the full table of a palette image, 2 to the power of bitCount.
  uint32_t clrUsed;
};

THeader ReadHeader(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) Fail("block too small for the header");
  // The four bytes at offset 20, the stated image size, are passed over; PlanDIB computes the size
  // from width, height and bit count.
  THeader h{LE32(data),
            static_cast<int32_t>(LE32(data + 4)),
            static_cast<int32_t>(LE32(data + 8)),
            LE16(data + 12),
            LE16(data + 14),
            LE32(data + 16),
            static_cast<int32_t>(LE32(data + 24)),
            static_cast<int32_t>(LE32(data + 28)),
            LE32(data + 32)};
  if (h.size < kHeaderSize || h.size > size) Fail("header size " + std::to_string(h.size));
  // INT32_MIN is refused because its magnitude does not fit an int32_t, which the row count is
  // later cast to.
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN)
    Fail("size " + std::to_string(h.width) + "x" + std::to_string(h.height));
  if (h.planes != 1) Fail("planes " + std::to_string(h.planes));
  switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
    case 48:
      break;
    default:
      Fail("bit count " + std::to_string(h.bitCount));
  }
  // Bit fields make sense only where a pixel is one 16-bit or 32-bit word; run-length and other
  // compressions are refused.
  bool bitFields = h.compression == kBI_BITFIELDS && (h.bitCount == 16 || h.bitCount == 32);
  if (h.compression != kBI_RGB && !bitFields)
    Fail("compression " + std::to_string(h.compression) + " is not supported");
  return h;
}

// One colour channel given by a bit mask, scaled to 8 bits.
struct TMaskChannel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit TMaskChannel(uint32_t m) : mask(m) {
    // A zero mask keeps max at 0 and the channel always yields 0; its shift would be 32, which is
    // undefined for a 32-bit value.
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  uint8_t operator()(uint32_t v) const {
    // Scales the channel's largest value to 255: mask 0x07E0 gives shift 5 and max 63, so v =
    // 0x0400 becomes 32 * 255 / 63 = 129.
    return max == 0 ? 0 : static_cast<uint8_t>(((v & mask) >> shift) * 255 / max);
  }
};

bool IsGreyRamp(const std::vector<TKVRGB>& palette) {
  // A shorter table never counts as a ramp, even if its entries are grey, and such an image
  // becomes kv24RGB.
  if (palette.size() != 256) return false;
  for (size_t i = 0; i < palette.size(); ++i)
    if (palette[i] != TKVRGB{uint8_t(i), uint8_t(i), uint8_t(i)}) return false;
  return true;
}

TKVPixelFormat TargetFormat(const THeader& h, const TDIBInfo& info, TDIBTarget target) {
  if (h.bitCount == 1) return kv1g;
  if (target == TDIBTarget::keepDepth) {
    if (h.bitCount == 8 && IsGreyRamp(info.palette)) return kv8g;
    // 16 bits with bit fields are colour, so they fall through to kv24RGB even when the depth is
    // to be kept.
    if (h.bitCount == 16 && h.compression == kBI_RGB) return kv16g;
    if (h.bitCount == 48) return kv48RGB;
  }
  return kv24RGB;
}

void WriteBGR(uint8_t* to, int32_t x, TKVRGB c) {
  to[3 * x] = c.b;
  to[3 * x + 1] = c.g;
  to[3 * x + 2] = c.r;
}

struct TRowDecoder {
  THeader h;
  std::vector<TKVRGB> palette;
  TKVPixelFormat format;
  TMaskChannel red{0}, green{0}, blue{0};
  bool invertBits = false;

  TKVRGB PaletteColour(uint32_t index) const {
    // Pixels may name an entry beyond a shortened table: with 10 colours at 4 bits, index 12 is
    // drawn black.
    return index < palette.size() ? palette[index] : kvBlack;
  }

  void Decode(const uint8_t* from, uint8_t* to) const {
    int32_t w = h.width;
    switch (h.bitCount) {
      case 1: {
        // Whole bytes are copied, so the unused low bits of the last one come along: 13 pixels
        // take 2 bytes.
        size_t bytes = (static_cast<size_t>(w) + 7) / 8;
        for (size_t i = 0; i < bytes; ++i) to[i] = invertBits ? uint8_t(~from[i]) : from[i];
        break;
      }
      case 4:
        for (int32_t x = 0; x < w; ++x) {
          uint8_t b = from[x / 2];
          // The left pixel of a pair is in the high half: 0x3A is index 3, then index 10.
          WriteBGR(to, x, PaletteColour(x % 2 ? b & 0x0F : b >> 4));
        }
        break;
      case 8:
        // kv8g is chosen only for a grey ramp, where index and grey value are the same, so the row
        // can be copied as it is.
        if (format == kv8g)
          std::memcpy(to, from, static_cast<size_t>(w));
        else
          for (int32_t x = 0; x < w; ++x) WriteBGR(to, x, PaletteColour(from[x]));
        break;
      case 16:
        for (int32_t x = 0; x < w; ++x) {
          uint16_t v = LE16(from + 2 * x);
          if (format == kv16g)
            StoreWord(to + 2 * x, v);
          else if (h.compression == kBI_RGB)
            WriteBGR(to, x, {HighByte(v), HighByte(v), HighByte(v)});
          else
            WriteBGR(to, x, {red(v), green(v), blue(v)});
        }
        break;
      case 24:
        // DIB and kv24RGB both store blue, green, red; only the pixels are copied, not the row's
        // padding.
        std::memcpy(to, from, static_cast<size_t>(w) * 3);
        break;
      case 32:
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t* p = from + 4 * x;
          // Without masks the fourth byte of each pixel is ignored.
          if (h.compression == kBI_RGB)
            WriteBGR(to, x, {p[2], p[1], p[0]});
          else
            WriteBGR(to, x, {red(LE32(p)), green(LE32(p)), blue(LE32(p))});
        }
        break;
      case 48:
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t* p = from + 6 * x;
          // Samples are stored blue, green, red. WritePixel is used because the target may be
          // kv48RGB or, when depth is not kept, kv24RGB.
          TRGB16 c{LE16(p + 4), LE16(p + 2), LE16(p)};
          WritePixel(to, format, x, c);
        }
        break;
    }
  }
};

// A DIB worked out from its header and colour table: what it holds, where
// its rows lie and how one is decoded.
struct TPlan {
  TDIBInfo info;
  TRowDecoder decoder;
  uint64_t bitsStart = 0;
  uint64_t stride = 0;
  uint64_t rows = 0;

  // Image row of the r-th stored row: positive heights are stored bottom-up.
  int32_t ImageRow(uint64_t r) const {
    // With 100 rows stored bottom-up, stored row 0 is image row 99.
    return static_cast<int32_t>(decoder.h.height > 0 ? rows - 1 - r : r);
  }
};

// data holds the DIB's first bytes, at least min(size, header size + 12 +
// 1024): the header, the colour masks and a palette's entries. Every check is
// against the DIB's whole size.
TPlan PlanDIB(const uint8_t* data, uint64_t size, std::optional<size_t> bitsOffset,
              TDIBTarget target) {
  const size_t known = static_cast<size_t>(std::min<uint64_t>(size, SIZE_MAX));
  THeader h = ReadHeader(data, known);
  bool bitFields = h.compression == kBI_BITFIELDS;

  // Colour masks follow a plain 40-byte header; larger headers hold them inside.
  uint64_t tableOffset = h.size;
  // So with a 40-byte header the colour table starts at byte 52.
  if (bitFields && h.size == kHeaderSize) tableOffset += 12;
  // The masks are always read right after the 40-byte part of the header.
  if (bitFields && (tableOffset > size || kHeaderSize + 12 > size))
    Fail("block too small for the colour masks");

  uint64_t colours = h.clrUsed;
  if (h.bitCount <= 8) {
    uint64_t most = uint64_t{1} << h.bitCount;
    // A count of 0 means a full table, 16 entries at 4 bits; a larger count than the depth can
    // index is an error.
    if (colours == 0) colours = most;
    if (colours > most) Fail("colour count " + std::to_string(colours));
  }
  // Above 8 bits the table's entries are not used, but its length still counts, since the rows
  // follow it.
  uint64_t tableEnd = tableOffset + colours * 4;
  if (tableEnd > size) Fail("block too small for the colour table");

  uint64_t bitsStart = bitsOffset.value_or(tableEnd);
  // Rows may not start inside the table, and refusing a start beyond size keeps size - bitsStart
  // below from wrapping.
  if (bitsStart < tableEnd || bitsStart > size)
    Fail("pixel data offset " + std::to_string(bitsStart));
  uint64_t rows = h.height < 0 ? uint64_t(-int64_t{h.height}) : uint64_t(h.height);
  // Stored rows are padded to 32 bits, the same rounding the image uses for its own rows.
  uint64_t stride = (uint64_t(h.width) * h.bitCount + 31) / 32 * 4;
  if (stride * rows > size - bitsStart) Fail("block too small for the pixel data");

  TDIBInfo info;
  info.bitCount = h.bitCount;
  info.dpiX = DpiFromPelsPerMeter(h.xPelsPerMeter);
  info.dpiY = DpiFromPelsPerMeter(h.yPelsPerMeter);
  // Only palette images have a palette to speak of; a table after true colour is a hint.
  size_t paletteEntries = h.bitCount <= 8 ? static_cast<size_t>(colours) : 0;
  for (size_t i = 0; i < paletteEntries; ++i) {
    const uint8_t* q = data + tableOffset + 4 * i;
    // Entries are four bytes: blue, green, red and one that is not used.
    info.palette.push_back({q[2], q[1], q[0]});
  }

  TRowDecoder decoder{h, info.palette, TargetFormat(h, info, target)};
  if (bitFields) {
    // Offset 40 holds for both layouts: directly behind a plain header, or inside a larger one.
    decoder.red = TMaskChannel(LE32(data + kHeaderSize));
    decoder.green = TMaskChannel(LE32(data + kHeaderSize + 4));
    decoder.blue = TMaskChannel(LE32(data + kHeaderSize + 8));
  }
  if (h.bitCount == 1) {
    // 0 = black in the image: a table that starts with the brighter colour is turned over.
    TKVRGB first = decoder.PaletteColour(0), second = decoder.PaletteColour(1);
    // A table of white, then black has every bit inverted; equal brightness leaves the bits alone.
    // If the table has one entry, the second colour counts as black.
    decoder.invertBits = Luma(Widen(first)) > Luma(Widen(second));
  }
  return TPlan{std::move(info), std::move(decoder), bitsStart, stride, rows};
}

void AllocateFor(const TPlan& plan, TKVBitmap& out) {
  // Passing false drops an alpha plane the image may have had.
  out.AllocateForWriting(plan.decoder.h.width, static_cast<int32_t>(plan.rows), plan.decoder.format,
                         false);
  // Every row is written next.
  out.CommitRows(0, out.Height());
}

// The bytes PlanDIB needs in memory for a DIB of `size` bytes whose first
// four bytes (the header's size) are `first`.
uint64_t HeadBytes(const uint8_t* first, uint64_t size) {
  // Fewer than four bytes cannot give a header size; PlanDIB then refuses the block as too small.
  if (size < 4) return size;
  // With a 40-byte header and a large DIB this is 40 + 12 + 1024 = 1076 bytes: header, masks and
  // the longest palette.
  return std::min<uint64_t>(size, uint64_t{LE32(first)} + 12 + 4 * 256);
}

}  // namespace

TDIBInfo DecodeDIB(const uint8_t* data, size_t size, std::optional<size_t> bitsOffset,
                   TDIBTarget target, TKVBitmap& out) {
  const TPlan plan = PlanDIB(data, size, bitsOffset, target);
  AllocateFor(plan, out);
  for (uint64_t r = 0; r < plan.rows; ++r) {
    plan.decoder.Decode(data + plan.bitsStart + r * plan.stride, out.Scanline(plan.ImageRow(r)));
  }
  return plan.info;
}

std::optional<TKeepableRows> KeepableRows(const uint8_t* data, size_t size) {
  const TPlan plan = PlanDIB(data, size, std::nullopt, TDIBTarget::bilevelOrRGB);
  const THeader& h = plan.decoder.h;
  // Only these rows already have the bytes and row length of kv24RGB; every other kind needs
  // Decode.
  if (h.bitCount != 24 || h.compression != kBI_RGB) return std::nullopt;
  return TKeepableRows{plan.bitsStart, plan.stride, h.width, static_cast<int32_t>(plan.rows),
                       h.height > 0};
}

TDIBInfo ReadDIB(uint64_t size, std::optional<size_t> bitsOffset, TDIBTarget target,
                 const TDIBReader& read, TKVBitmap& out) {
  // Enough for the header's size first, then for all PlanDIB reads.
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(size, 4)));
  read(0, head.data(), head.size());
  head.resize(static_cast<size_t>(HeadBytes(head.data(), size)));
  // Reads again from offset 0 instead of continuing, so the reader must accept the same offset
  // twice.
  read(0, head.data(), head.size());
  const TPlan plan = PlanDIB(head.data(), size, bitsOffset, target);
  AllocateFor(plan, out);
  std::vector<uint8_t> row(static_cast<size_t>(plan.stride));
  for (uint64_t r = 0; r < plan.rows; ++r) {
    // Offsets only rise from here on; for a bottom-up DIB it is the image rows that run backwards.
    // The one buffer holds a full stride, padding included.
    read(plan.bitsStart + r * plan.stride, row.data(), row.size());
    plan.decoder.Decode(row.data(), out.Scanline(plan.ImageRow(r)));
  }
  return plan.info;
}

}  // namespace kvimage
