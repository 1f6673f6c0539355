/*
 * Feeds DIBs built byte by byte to the two import calls: ImportDIB, which reads a global block and
 * leaves it to the caller, and ImportAndFreeDIB, which takes the block over and frees it even when
 * it refuses the DIB. Bytes go from a DibSpec through BuildDib and ToGlobal into a movable block,
 * and the resulting bitmap is compared with pixels worked out by hand. One table of colour layouts
 * serves both calls, so taking a block is held to the result of copying it. Where a block is
 * handed over, the count of global handles before and after shows that it was freed.
 */
#include "image/dib_import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "dib_builder.h"
#include "image/image_error.h"
#include "win/memory.h"

namespace {

// Lets a unique_ptr own a block, so it is freed when an import throws. Tests of ImportAndFreeDIB
// call release() first, because that call frees the handle itself and the pointer would free it a
// second time.
struct GlobalFreer {
  void operator()(HGLOBAL__* h) const { GlobalFree(h); }
};
using GlobalBlock = std::unique_ptr<HGLOBAL__, GlobalFreer>;

// The block is unlocked again before it is returned, which matters to ImportAndFreeDIB: it takes
// over the rows of an unlocked 24-bit block but copies those of a locked one.
GlobalBlock ToGlobal(const std::vector<uint8_t>& bytes) {
  GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
  std::memcpy(GlobalLock(block.get()), bytes.data(), bytes.size());
  GlobalUnlock(block.get());
  return block;
}

// The block is freed on return, so the bitmap handed back must hold its own pixels and not point
// into the block.
TKVBitmap Import(const DibSpec& layout) {
  GlobalBlock block = ToGlobal(BuildDib(layout));
  TKVBitmap bmp;
  ImportDIB(block.get(), bmp);
  return bmp;
}

TEST(DibImport, OneBitBottomUpWithBlackFirst) {
  DibSpec layout{.width = 10, .height = 2, .bitCount = 1, .table = {0x000000, 0xFFFFFF}};
  layout.rows = {{0xF0, 0xC0}, {0x01, 0x40}};  // bottom row first
  TKVBitmap bmp = Import(layout);
  ASSERT_EQ(bmp.PixelFormat(), kv1g);
  ASSERT_EQ(bmp.Width(), 10);
  // A positive height stores the bottom row first, so the second stored row, 0x01 0x40, is the top
  // one.
  EXPECT_EQ(bmp.Scanline(0)[0], 0x01);
  // Ten pixels use only two bits of the second byte; the mask leaves the six unused bits out of
  // the comparison.
  EXPECT_EQ(bmp.Scanline(0)[1] & 0xC0, 0x40);
  EXPECT_EQ(bmp.Scanline(1)[0], 0xF0);
}

TEST(DibImport, OneBitWithWhiteFirstIsInverted) {
  DibSpec layout{.width = 8, .height = 1, .bitCount = 1, .table = {0xFFFFFF, 0x000000}};
  layout.rows = {{0x0F}};
  TKVBitmap bmp = Import(layout);
  // Index 0 is white in this table, and a set bit is white in kv1g, so the bits are flipped: 0x0F,
  // four white pixels and then four black ones, becomes 0xF0.
  EXPECT_EQ(bmp.Scanline(0)[0], 0xF0);
  EXPECT_EQ(bmp.Pixel(0, 0), kvWhite);
}

struct ColourCase {
  const char* name;
  DibSpec layout;
  TKVRGB first, last;  // top-left and bottom-right pixel
};

class DibColours : public testing::TestWithParam<ColourCase> {};

// Grey layouts are expected as kv24RGB too, with three equal channels. The two opposite corners
// are enough to show rows in the wrong order or red and blue exchanged.
TEST_P(DibColours, BecomeRGB) {
  TKVBitmap bmp = Import(GetParam().layout);
  ASSERT_EQ(bmp.PixelFormat(), kv24RGB);
  ASSERT_EQ(bmp.Width(), GetParam().layout.width);
  EXPECT_EQ(bmp.Pixel(0, 0), GetParam().first);
  EXPECT_EQ(bmp.Pixel(bmp.Width() - 1, bmp.Height() - 1), GetParam().last);
}

// Samples are stored low byte first and colours as blue, green, red. Palette4 holds the indices 0,
// 1, 1, high half of the byte first, so its last pixel takes entry 1. Grey16 reads 0x34 0x12 as
// 0x1234 and keeps the high byte, 0x12; Bgr48 does the same for each channel. BitFields565 reads
// 0xF81F: the red and blue masks are full and the green one is empty, which gives 255, 0, 255.
INSTANTIATE_TEST_SUITE_P(
    Depths, DibColours,
    testing::Values(
        ColourCase{"Palette4",
                   {.width = 3,
                    .height = 1,
                    .bitCount = 4,
                    .clrUsed = 2,
                    .table = {0x102030, 0xA0B0C0},
                    .rows = {{0x01, 0x10}}},
                   {0x10, 0x20, 0x30},
                   {0xA0, 0xB0, 0xC0}},
        ColourCase{"Palette8IndexBeyondTableIsBlack",
                   {.width = 2,
                    .height = 1,
                    .bitCount = 8,
                    .clrUsed = 1,
                    .table = {0x405060},
                    .rows = {{0, 7}}},
                   {0x40, 0x50, 0x60},
                   kvBlack},
        ColourCase{"Grey8",
                   {.width = 2,
                    .height = -2,
                    .bitCount = 8,
                    .clrUsed = 2,
                    .table = {0x000000, 0x808080},
                    .rows = {{1, 0}, {0, 0}}},
                   {0x80, 0x80, 0x80},
                   kvBlack},
        ColourCase{"Rgb24BottomUp",
                   {.width = 2,
                    .height = 2,
                    .bitCount = 24,
                    .rows = {{0, 0, 0, 3, 2, 1}, {30, 20, 10, 0, 0, 0}}},
                   {10, 20, 30},
                   {1, 2, 3}},
        ColourCase{
            "Rgb24BottomUpOddRows",
            {.width = 1, .height = 3, .bitCount = 24, .rows = {{3, 2, 1}, {6, 5, 4}, {30, 20, 10}}},
            {10, 20, 30},
            {1, 2, 3}},
        ColourCase{"Rgb24TopDown",
                   {.width = 2,
                    .height = -2,
                    .bitCount = 24,
                    .rows = {{30, 20, 10, 0, 0, 0}, {0, 0, 0, 3, 2, 1}}},
                   {10, 20, 30},
                   {1, 2, 3}},
        ColourCase{"Grey16",
                   {.width = 2, .height = 1, .bitCount = 16, .rows = {{0x34, 0x12, 0xFF, 0xAB}}},
                   {0x12, 0x12, 0x12},
                   {0xAB, 0xAB, 0xAB}},
        ColourCase{"BitFields565",
                   {.width = 1,
                    .height = 1,
                    .bitCount = 16,
                    .compression = 3,
                    .table = {0xF800, 0x07E0, 0x001F},
                    .rows = {{0x1F, 0xF8}}},
                   {255, 0, 255},
                   {255, 0, 255}},
        ColourCase{"Bgrx32",
                   {.width = 1, .height = 1, .bitCount = 32, .rows = {{3, 2, 1, 99}}},
                   {1, 2, 3},
                   {1, 2, 3}},
        ColourCase{"Bgr48",
                   {.width = 1,
                    .height = 1,
                    .bitCount = 48,
                    .rows = {{0x00, 0x30, 0x00, 0x20, 0xFF, 0x10}}},
                   {0x10, 0x20, 0x30},
                   {0x10, 0x20, 0x30}}),
    [](const auto& p) { return p.param.name; });

// Taking the block gives the image the copy would give, every row and
// every depth, and frees the handle.
TEST_P(DibColours, TakenAsTheCopyGivesThem) {
  const TKVBitmap copied = Import(GetParam().layout);
  // Counted after the copying import has freed its own block and before the next one is made, so
  // an equal count later means the taken block is gone.
  const SIZE_T handles = KorvelGlobalHandleCount();
  HGLOBAL block = ToGlobal(BuildDib(GetParam().layout)).release();
  TKVBitmap taken;
  ImportAndFreeDIB(block, taken);
  EXPECT_EQ(KorvelGlobalHandleCount(), handles);
  ASSERT_EQ(taken.PixelFormat(), copied.PixelFormat());
  ASSERT_EQ(taken.Width(), copied.Width());
  ASSERT_EQ(taken.Height(), copied.Height());
  for (int32_t y = 0; y < copied.Height(); ++y) {
    for (int32_t x = 0; x < copied.Width(); ++x) {
      EXPECT_EQ(taken.Pixel(x, y), copied.Pixel(x, y)) << "pixel " << x << ", " << y;
    }
  }
}

// A 24-bit DIB's rows stay where the source wrote them; a locked block, which
// someone else may still read, is copied, and freed all the same.
TEST(DibImport, TakesTheRowsOfA24BitBlockWithoutACopy) {
  DibSpec layout{.width = 2, .height = -2, .bitCount = 24};
  layout.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
  const std::vector<uint8_t> bytes = BuildDib(layout);
  // Two pixels take 6 bytes, padded to 8 per row, so the two rows are the last 16 of 56 bytes and
  // start right after the 40-byte header.
  const size_t bitsStart = bytes.size() - 2 * 8;
  for (const bool locked : {false, true}) {
    const SIZE_T handles = KorvelGlobalHandleCount();
    HGLOBAL block = ToGlobal(bytes).release();
    // The address is only compared later, not read through, since the import may have freed the
    // block by then.
    const auto* rows = static_cast<const uint8_t*>(GlobalLock(block)) + bitsStart;
    if (!locked) GlobalUnlock(block);
    TKVBitmap bmp;
    ImportAndFreeDIB(block, bmp);
    EXPECT_EQ(KorvelGlobalHandleCount(), handles);
    // The negative height makes the first stored row Scanline(0), so equal addresses mean the rows
    // were taken and different ones that they were copied.
    EXPECT_EQ(bmp.Scanline(0) == rows, !locked) << (locked ? "locked" : "unlocked");
    EXPECT_EQ(bmp.Pixel(1, 1), (TKVRGB{12, 11, 10}));
  }
}

struct BadCase {
  const char* name;
  // A function, so the bytes are built when the test runs and not when the cases are registered.
  std::function<std::vector<uint8_t>()> block;
};

// The intact DIB that many bad cases start from: rows of 12 bytes need no padding, so it is 40 +
// 48 = 88 bytes long.
DibSpec Rgb4x4() {
  DibSpec layout{.width = 4, .height = 4, .bitCount = 24};
  layout.rows.assign(4, std::vector<uint8_t>(12, 0x55));
  return layout;
}

// Overwrites four bytes counted from the start of the header and leaves the block's length alone:
// 0 is the header size, 4 the width, 8 the height, 12 the planes and bit count together, 16 the
// compression.
std::vector<uint8_t> WithField(DibSpec layout, size_t offset, uint32_t value) {
  std::vector<uint8_t> bytes = BuildDib(layout);
  std::memcpy(bytes.data() + offset, &value, 4);
  return bytes;
}

class MalformedDib : public testing::TestWithParam<BadCase> {};

TEST_P(MalformedDib, IsRefusedAndLeavesTheImage) {
  GlobalBlock block = ToGlobal(GetParam().block());
  TKVBitmap bmp;
  // Known content, so an import that changed the bitmap before throwing would show in its width,
  // format or last pixel.
  bmp.Allocate(3, 3, kv8g, 9);
  EXPECT_THROW(ImportDIB(block.get(), bmp), EKVImageError);
  EXPECT_EQ(bmp.Width(), 3);
  EXPECT_EQ(bmp.PixelFormat(), kv8g);
  EXPECT_EQ(bmp.Scanline(2)[2], 9);
  // The block was unlocked again and is still ours to free.
  EXPECT_EQ(GlobalFree(block.release()), nullptr);
}

// Each case breaks one rule of the layout. HugeHeight is the lowest int32_t, whose sign cannot be
// turned within 32 bits. TallerThanData claims five rows, 60 bytes, where 48 are present.
// OddBitCount writes one plane in the low half of the field and 7 bits per pixel in the high half.
INSTANTIATE_TEST_SUITE_P(
    Blocks, MalformedDib,
    testing::Values(BadCase{"Empty", [] { return std::vector<uint8_t>(1, 0); }},
                    BadCase{"ShorterThanHeader",
                            [] {
                              auto b = BuildDib(Rgb4x4());
                              // One byte less than the 40-byte header.
                              b.resize(39);
                              return b;
                            }},
                    BadCase{"HeaderSizeBeyondBlock", [] { return WithField(Rgb4x4(), 0, 100000); }},
                    BadCase{"HeaderSizeTooSmall", [] { return WithField(Rgb4x4(), 0, 12); }},
                    BadCase{"HugeWidth", [] { return WithField(Rgb4x4(), 4, 0x7FFFFFFF); }},
                    BadCase{"HugeHeight", [] { return WithField(Rgb4x4(), 8, 0x80000000u); }},
                    BadCase{"TallerThanData", [] { return WithField(Rgb4x4(), 8, 5); }},
                    BadCase{"NegativeWidth", [] { return WithField(Rgb4x4(), 4, 0xFFFFFFFFu); }},
                    BadCase{"ZeroHeight", [] { return WithField(Rgb4x4(), 8, 0); }},
                    BadCase{"OddBitCount", [] { return WithField(Rgb4x4(), 12, 1 | 7 << 16); }},
                    BadCase{"RunLengthCompressed", [] { return WithField(Rgb4x4(), 16, 1); }},
                    BadCase{"TooManyColours",
                            [] {
                              DibSpec s{.width = 1, .height = 1, .bitCount = 8, .clrUsed = 300};
                              // The 300 entries are really there, so the block is long enough and
                              // only the count is wrong: 8 bits can index no more than 256.
                              s.table.assign(300, 0);
                              s.rows = {{0}};
                              return BuildDib(s);
                            }},
                    BadCase{"TableBeyondBlock",
                            [] {
                              // The 200 colours would need 800 bytes after the header, but no
                              // table or row is given and the block ends at byte 40.
                              DibSpec s{.width = 1, .height = 1, .bitCount = 8, .clrUsed = 200};
                              return BuildDib(s);
                            }},
                    BadCase{"BitFieldMasksBeyondBlock",
                            [] {
                              // A header of 44 bytes leaves the masks after a 40-byte
                              // header running past the 48-byte block.
                              DibSpec s{.width = 1, .height = 1, .bitCount = 16, .compression = 3};
                              s.rows = {{0, 0}};
                              auto b = WithField(s, 0, 44);
                              // Header and one padded row make 44 bytes; four zeros bring the
                              // block to 48, still too short for three masks of 4 bytes each.
                              b.resize(48, 0);
                              return b;
                            }},
                    BadCase{"LastRowShortByOneByte",
                            [] {
                              auto b = BuildDib(Rgb4x4());
                              // The rows have no padding, so the byte lost belongs to a pixel.
                              b.pop_back();
                              return b;
                            }}),
    [](const auto& p) { return p.param.name; });

TEST(DibImport, RefusesAFreedHandle) {
  // The variable keeps its value after GlobalFree but no longer names a block; the import must
  // throw, as it does for null.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
  GlobalFree(h);
  TKVBitmap bmp;
  EXPECT_THROW(ImportDIB(h, bmp), EKVImageError);
  EXPECT_THROW(ImportDIB(nullptr, bmp), EKVImageError);
}

// Ownership passes with the call and not with its success, so a caller must not free the block
// after the exception.
TEST(DibImport, TakingARefusedDibFreesItsBlock) {
  std::vector<uint8_t> bytes = BuildDib(Rgb4x4());
  bytes.pop_back();
  const SIZE_T handles = KorvelGlobalHandleCount();
  HGLOBAL block = ToGlobal(bytes).release();
  TKVBitmap bmp;
  EXPECT_THROW(ImportAndFreeDIB(block, bmp), EKVImageError);
  EXPECT_EQ(KorvelGlobalHandleCount(), handles);
  EXPECT_TRUE(bmp.IsEmpty());
}

// An image on a taken block's rows is cropped and copied as any other.
TEST(DibImport, ATakenImageCropsAndCopies) {
  DibSpec layout{.width = 1, .height = 4, .bitCount = 24};
  layout.rows = {{4, 4, 4}, {3, 3, 3}, {2, 2, 2}, {1, 1, 1}};  // bottom row first
  TKVBitmap bmp;
  ImportAndFreeDIB(ToGlobal(BuildDib(layout)).release(), bmp);
  const TKVBitmap copy = bmp;
  // Rows are stored bottom first, so row y from the top holds y + 1 in each channel.
  for (int32_t y = 0; y < 4; ++y) {
    EXPECT_EQ(copy.Pixel(0, y), (TKVRGB{uint8_t(y + 1), uint8_t(y + 1), uint8_t(y + 1)}));
  }
  // Right and bottom belong to the rectangle: top 1 and bottom 2 keep two rows, those with the
  // values 2 and 3.
  bmp.Crop(RECT{0, 1, 0, 2}, kvBlack);
  ASSERT_EQ(bmp.Height(), 2);
  EXPECT_EQ(bmp.Pixel(0, 0), (TKVRGB{2, 2, 2}));
  EXPECT_EQ(bmp.Pixel(0, 1), (TKVRGB{3, 3, 3}));
}

}  // namespace
