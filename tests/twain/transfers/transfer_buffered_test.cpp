// The buffered memory transfer and the image description: resolutions,
// buffer sizes, delayed lengths, cropping, progress and abort, and the
// strips a source hands over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acquire_fixture.h"
#include "twain/capabilities/fix32.h"
#include "twain/connection/global_block.h"
#include "twain/transfers/copy_buffer.h"
#include "twain/transfers/xfer_ready.h"

namespace korvel::test {
namespace {

class BufferedTransferTest : public AcquireFixture {};

// The frame is 1.25 by 0.75 inches, which at 300 dpi is 375 by 225 pixels, and its left and top
// edges fall on whole pixels, 285 and 555. That lets the comparison ask for equal bytes rather
// than close colours.
TEST_F(BufferedTransferTest, FrameAt300DpiHoldsExactlyTheChartsPixels) {
  UseProfile("");
  const InchFrame frame{0.95, 1.85, 2.2, 2.6};
  Request(300, twain::TWPT_RGB, 24, frame);
  ASSERT_TRUE(Acquire());
  EXPECT_EQ(bitmap.Width(), 375);
  EXPECT_EQ(bitmap.Height(), 225);
  EXPECT_EQ(ByteDifference(vscan::ConvertForDestination(Expected(300, twain::TWPT_RGB, 24, frame),
                                                        vscan::DestFormat::kv24RGB),
                           bitmap),
            "");
  EXPECT_EQ(io.DpiX(), 300);
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_SETUPMEMXFER").size(), 1u);
  EXPECT_TRUE(trace.Has("AllocXFerBuffer : bufsize = 1048576, actual = 1048576"));
}

struct ResolutionCase {
  const char* name;
  double sent;
  int32_t dpi;
};

class ResolutionRoundingTest : public AcquireFixture,
                               public ::testing::WithParamInterface<ResolutionCase> {};

// The source accepts steps of 0.25 dpi, so the fractional value is really set. Only the reported
// resolution is rounded: the expected image is built from the value sent. The two halves tell the
// rule apart from its neighbours, since rounding halves up would give 301 for 300.5 and rounding
// them down would give 301 for 301.5.
TEST_P(ResolutionRoundingTest, ResolutionGoesToTheNearestEvenWholeDpi) {
  UseProfile("resolution_range = 50, 1200, 0.25\n");
  const InchFrame frame{1, 1, 1.5, 1.25};
  Request(GetParam().sent, twain::TWPT_GRAY, 8, frame);
  ASSERT_TRUE(Acquire());
  EXPECT_EQ(io.DpiX(), GetParam().dpi);
  EXPECT_EQ(io.DpiY(), GetParam().dpi);
  EXPECT_EQ(ColourDifference(Expected(GetParam().sent, twain::TWPT_GRAY, 8, frame), bitmap), "");
}

INSTANTIATE_TEST_SUITE_P(HalvesToEven, ResolutionRoundingTest,
                         ::testing::Values(ResolutionCase{"NearestWhole", 299.75, 300},
                                           ResolutionCase{"HalfDownToEven", 300.5, 300},
                                           ResolutionCase{"HalfUpToEven", 301.5, 302}),
                         [](const auto& p) { return std::string(p.param.name); });

// The image has 600 rows of 1800 bytes, 1,080,000 in all, so it cannot arrive in a single buffer
// of 65536 bytes. The first request goes out with the engine's 1048576 bytes and is refused; every
// later one must carry the smaller length, and a single allocation at that size shows that the
// fallback happened once.
TEST_F(BufferedTransferTest, RejectedBufferIsRetriedOnceAtThePreferredSize) {
  UseProfile("preferred_buffer = 65536\nrefuse_buffer_above_preferred = yes\n");
  const InchFrame frame{0, 0, 3, 3};
  Request(200, twain::TWPT_RGB, 24, frame);
  ASSERT_TRUE(Acquire()) << testing::PrintToString(trace.Entries());
  EXPECT_EQ(trace.Count("AllocXFerBuffer : bufsize = 65536, actual = 65536"), 1);
  EXPECT_EQ(ColourDifference(Expected(200, twain::TWPT_RGB, 24, frame), bitmap), "");
  const auto requests = Requests("DG_IMAGE\tDAT_IMAGEMEMXFER");
  ASSERT_GE(requests.size(), 2u);
  EXPECT_NE(requests[0].find("length=1048576"), std::string::npos);
  for (size_t i = 1; i < requests.size(); ++i) {
    EXPECT_NE(requests[i].find("length=65536"), std::string::npos) << requests[i];
  }
}

// Whatever a source prefers, the engine never commits more than
// kLargestTransferBuffer, and refuses a source that needs more.
TEST(TransferBufferSize, IsCutToTheEnginesBound) {
  // The initialisers of sizes run minimum, maximum, preferred. A result of 0 stands for a source
  // that has to be refused.
  struct Case {
    twain::TW_SETUPMEMXFER sizes;
    uint32_t wanted;
    uint32_t size;
  };
  constexpr uint32_t kLargest = engine::kLargestTransferBuffer;
  // The first two rows show that a wanted size above the preferred one is kept, even when it
  // exceeds the source's maximum. The last two stand on either side of the bound: a minimum equal
  // to kLargest is still served, one byte more is not.
  const Case cases[] = {
      {{1024, 16 << 20, 65536}, 1 << 20, 1 << 20},
      {{1024, 65536, 32768}, 1 << 20, 1 << 20},
      {{0, 0, 0}, 1 << 20, 1 << 20},
      {{0, 0xFFFFFFFF, 0xFFFFFFFF}, 0xFFFFFFFF, kLargest},
      {{kLargest, 0xFFFFFFFF, 0xFFFFFFFF}, 0xFFFFFFFF, kLargest},
      {{kLargest + 1, 0xFFFFFFFF, 0xFFFFFFFF}, 1 << 20, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::TransferBufferSize(c.sizes, c.wanted), c.size)
        << c.sizes.MinBufSize << ".." << c.sizes.MaxBufSize << ", wanted " << c.wanted;
  }
}

// In the trace, bufsize is the size the engine wanted and actual the size it settled on, so the
// line shows the preference of 2147483647 bytes cut to the bound.
TEST_F(BufferedTransferTest, AHugePreferredBufferIsBoundedAndTheImageArrives) {
  UseProfile("preferred_buffer = 2147483647\nmax_buffer = 2147483647\n");
  const InchFrame frame{0, 0, 2, 2};
  Request(100, twain::TWPT_RGB, 24, frame);
  ASSERT_TRUE(Acquire()) << testing::PrintToString(trace.Entries());
  EXPECT_TRUE(trace.Has("AllocXFerBuffer : bufsize = 1048576, actual = " +
                        std::to_string(engine::kLargestTransferBuffer)));
  EXPECT_EQ(ColourDifference(Expected(100, twain::TWPT_RGB, 24, frame), bitmap), "");
}

// The minimum itself lies above the bound, so no smaller buffer would serve the source. The
// refusal has to come before the first strip is requested, and the bitmap stays empty.
TEST_F(BufferedTransferTest, ASourceThatNeedsHugeBuffersIsRefusedBeforeARequest) {
  UseProfile("min_buffer = 2147483647\npreferred_buffer = 2147483647\nmax_buffer = 2147483647\n");
  Request(100, twain::TWPT_RGB, 24, InchFrame{0, 0, 2, 2});
  EXPECT_FALSE(Acquire());
  EXPECT_TRUE(
      trace.Has("AllocXFerBuffer : The source asks for buffers of at least 2147483647 bytes"))
      << testing::PrintToString(trace.Entries());
  EXPECT_TRUE(Requests("DG_IMAGE\tDAT_IMAGEMEMXFER").empty());
  EXPECT_TRUE(bitmap.IsEmpty());
}

TEST_F(BufferedTransferTest, UnknownLengthIsDescribedAgainAfterTheTransfer) {
  UseProfile("unknown_length = yes\npreferred_buffer = 4096\n");
  const InchFrame frame{1, 1, 2, 2.5};
  Request(100, twain::TWPT_RGB, 24, frame);
  // The engine's own size is lowered as well, because a wanted size above the source's preferred
  // one would win. With 300 bytes a row, 4096 bytes hold 13 whole rows, so the 150 rows need at
  // least 12 strips and the length is settled across many of them.
  KVGlobalSettings().SetTwainTransferBufferSize(4096);
  ASSERT_TRUE(Acquire());
  EXPECT_TRUE(trace.Has("KVTW_XferReady : DelayImageInfo = True"));
  EXPECT_EQ(ColourDifference(Expected(100, twain::TWPT_RGB, 24, frame), bitmap), "");
  EXPECT_EQ(io.Height(), 150);
}

TEST_F(BufferedTransferTest, UnknownLengthWithNativeTransfer) {
  UseProfile("unknown_length = yes\n");
  const InchFrame frame{1, 1, 2, 2.5};
  Request(100, twain::TWPT_GRAY, 8, frame);
  params.SetBufferedTransfer(false);
  ASSERT_TRUE(Acquire());
  EXPECT_TRUE(trace.Has("KVTW_XferReady : DelayImageInfo = True"));
  EXPECT_EQ(ColourDifference(Expected(100, twain::TWPT_GRAY, 8, frame), bitmap), "");
}

// The source delivers 60 of the 100 rows described. FixBitmapSize traces inclusive corners, so 99
// and 59 mean 100 columns by 60 rows.
TEST_F(BufferedTransferTest, ImageIsCroppedToTheRowsReceivedOnlyWithTheOption) {
  UseProfile("delivered_rows = 60\n");
  const InchFrame frame{1, 1, 2, 2};
  const vscan::ExpectedImage expected = Expected(100, twain::TWPT_RGB, 24, frame);
  Request(100, twain::TWPT_RGB, 24, frame);
  ASSERT_TRUE(Acquire());
  EXPECT_EQ(bitmap.Height(), 60);
  EXPECT_TRUE(trace.Has("FixBitmapSize : 0 0 99 59"));
  EXPECT_EQ(ColourDifference(expected, bitmap, 60), "");

  // With the options cleared the bitmap keeps all 100 rows, and just the 60 received are compared.
  // The profile and the request still hold from the first run.
  KVGlobalSettings().SetTwainCompatibilityOptions({});
  bitmap.FreeImage();
  ASSERT_TRUE(Acquire());
  EXPECT_EQ(bitmap.Height(), 100);
  EXPECT_EQ(ColourDifference(expected, bitmap, 60), "");
}

// The 130 columns make three strips of 37 and one of 19. At one bit a pixel, 37 columns end inside
// a byte, so joining on whole bytes would spoil the neighbouring pixels.
TEST_F(BufferedTransferTest, StripsWithColumnOffsetsAreJoined) {
  UseProfile("strip_columns = 37\n");
  const InchFrame frame{1, 1, 2.3, 1.7};
  Request(100, twain::TWPT_BW, 1, frame);
  ASSERT_TRUE(Acquire());
  EXPECT_EQ(ColourDifference(Expected(100, twain::TWPT_BW, 1, frame), bitmap), "");
}

// 100 columns of 8-bit grey, 50 rows a buffer, 1000 rows.
class ProgressTest : public AcquireFixture {
 protected:
  ProgressTest() {
    UseProfile("preferred_buffer = 5000\nmin_buffer = 1024\n");
    KVGlobalSettings().SetTwainTransferBufferSize(5000);
    Request(100, twain::TWPT_GRAY, 8, InchFrame{1, 0, 2, 10});
    progress.Aborting = &aborting;
    // The handler records each percentage and sets the flag that progress.Aborting points to, so
    // an abort is asked for from within the report itself.
    progress.OnProgress = [this](void*, int32_t per) {
      reported.push_back(per);
      if (per >= abortAt) aborting = true;
    };
  }

  TProgressRec progress;
  bool aborting = false;
  // No percentage reaches 1000, so a test that wants an abort has to lower this first.
  int32_t abortAt = 1000;
  std::vector<int32_t> reported;
};

// The 1000 rows come in 20 strips of 50, each worth 5 percent. Reports run from 5 to 95, and per1
// is the share of a single row, 100 / 1000.
TEST_F(ProgressTest, ReportsThePercentageOfRowsReceived) {
  ASSERT_TRUE(Acquire(true, &progress));
  ASSERT_EQ(reported.size(), 19u) << "no report for the last strip";
  EXPECT_EQ(reported[4], 25) << "the strip ending at row 250 of 1000";
  EXPECT_EQ(reported.front(), 5);
  EXPECT_DOUBLE_EQ(progress.per1, 0.1);
}

// Five strips bring 250 rows, or 25 percent, so exactly five requests may have gone out: the flag
// is honoured before a sixth. The engine must also have left its TWAIN state after the abort.
TEST_F(ProgressTest, AbortFlagSetByTheHandlerStopsTheTransfer) {
  abortAt = 25;
  EXPECT_FALSE(Acquire(true, &progress));
  EXPECT_EQ(reported.back(), 25);
  EXPECT_EQ(Requests("DG_IMAGE\tDAT_IMAGEMEMXFER").size(), 5u);
  EXPECT_FALSE(KVGlobalSettings().IsInsideTwain());
}

// Without the inversion, or with it done twice, black and white would change places and the
// colours would differ.
TEST_F(BufferedTransferTest, VanillaSourceIsInvertedExactlyOnce) {
  UseProfile("vanilla_only = yes\n");
  const InchFrame frame{1, 1, 2, 2};
  Request(100, twain::TWPT_BW, 1, frame);
  ASSERT_TRUE(Acquire());
  EXPECT_EQ(ColourDifference(Expected(100, twain::TWPT_BW, 1, frame), bitmap), "");
}

// CopyBuffer on its own, with strips no well-behaved source sends.
class CopyBufferTest : public ::testing::Test {
 protected:
  CopyBufferTest() {
    // Left and top start at the largest value and right and bottom at 0, so the first strip taken
    // sets all four bounds. An untouched left also proves that a strip was refused.
    grec.ReceivedRect = RECT{2147483647, 2147483647, 0, 0};
    info.BitsPerPixel = 8;
    image.Allocate(10, 4, kv8g, 0);
    grec.NativePixelFormat = true;
  }

  // A strip of rows x bytesPerRow bytes, every byte its column number + 1.
  twain::TW_IMAGEMEMXFER Strip(uint32_t xoff, uint32_t cols, uint32_t rows, uint32_t bytesPerRow) {
    // The record returned carries just the handle, while the fixture holds the block. Use the
    // record before another call to Strip replaces that block.
    block = gmem::TGlobalBlock::Allocate(size_t{rows} * bytesPerRow, gmem::TBlockMemory());
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block.Handle()));
    // Counting from 1 keeps copied bytes distinct from the zeros of the untouched image.
    for (uint32_t i = 0; i < rows * bytesPerRow; ++i)
      bytes[i] = static_cast<uint8_t>(i % bytesPerRow + 1);
    GlobalUnlock(block.Handle());
    twain::TW_IMAGEMEMXFER xfer{};
    xfer.BytesPerRow = bytesPerRow;
    xfer.Columns = cols;
    xfer.Rows = rows;
    xfer.XOffset = xoff;
    xfer.BytesWritten = rows * bytesPerRow;
    xfer.Memory.Flags = twain::TWMF_APPOWNS | twain::TWMF_HANDLE;
    xfer.Memory.Length = rows * bytesPerRow;
    xfer.Memory.TheMem = block.Handle();
    return xfer;
  }

  TGrec grec;
  twain::TW_IMAGEINFO info{};
  TKVBitmap image;
  gmem::TGlobalBlock block;
};

// The strip covers columns 6 to 13 of an image 10 wide, so its first four bytes land in columns 6
// to 9 and the rest are dropped. ReceivedRect is inclusive and holds the clipped edge, 9, not 13.
TEST_F(CopyBufferTest, ColumnsBeyondTheWidthAreClipped) {
  ASSERT_TRUE(CopyBuffer(grec, image, info, true, Strip(6, 8, 2, 8)));
  const uint8_t* row = image.Scanline(1);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 10),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(grec.ReceivedRect.right, 9);
  EXPECT_EQ(grec.ReceivedRect.bottom, 1);
  EXPECT_EQ(image.Scanline(2)[9], 0) << "rows beyond the strip untouched";
}

TEST_F(CopyBufferTest, StripLargerThanTheBufferIsRefused) {
  twain::TW_IMAGEMEMXFER xfer = Strip(0, 4, 2, 4);
  // Rows and BytesWritten agree with each other here, so only Memory.Length, still 8, gives the
  // strip away.
  xfer.Rows = 4;
  xfer.BytesWritten = 16;
  EXPECT_FALSE(CopyBuffer(grec, image, info, true, xfer)) << "16 bytes claimed, 8 in the buffer";
  EXPECT_EQ(image.Scanline(0)[0], 0);
  EXPECT_EQ(grec.ReceivedRect.left, 2147483647);
}

TEST_F(CopyBufferTest, RowsBeyondBytesWrittenAreRefused) {
  twain::TW_IMAGEMEMXFER xfer = Strip(0, 4, 2, 4);
  // Two rows of 4 bytes need 8, so with 6 written the second row would be read 2 bytes too far.
  xfer.BytesWritten = 6;
  EXPECT_FALSE(CopyBuffer(grec, image, info, true, xfer));
  xfer = Strip(0, 8, 2, 4);
  EXPECT_FALSE(CopyBuffer(grec, image, info, true, xfer)) << "8 columns do not fit 4-byte rows";
}

}  // namespace
}  // namespace korvel::test
