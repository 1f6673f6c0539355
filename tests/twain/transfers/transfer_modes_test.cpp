// Every transfer mode with every bit depth, in the converted and the native
// pixel format: the image must hold exactly the chart's pixels of the frame.
#include <gtest/gtest.h>

#include <string>

#include "acquire_fixture.h"

namespace korvel::test {
namespace {

// CaseName uses these values as indexes into its table of names, so both must keep the same order.
enum class Mode { native, buffered, file };

struct TransferCase {
  Mode mode;
  uint16_t pixelType;
  uint16_t bits;
  bool nativePixelFormat;
};

// Builds names such as Buffered_8bit_Converted. The pixel type is left out, so two depths with
// equal bits would produce the same name, and GoogleTest requires unique ones.
std::string CaseName(const ::testing::TestParamInfo<TransferCase>& info) {
  const char* const modes[] = {"Native", "Buffered", "File"};
  return std::string(modes[static_cast<int>(info.param.mode)]) + "_" +
         std::to_string(info.param.bits) + "bit_" +
         (info.param.nativePixelFormat ? "NativeFormat" : "Converted");
}

// The format a buffered transfer fills; the other modes deliver what the
// DIB import or the file loader make of the image.
TKVPixelFormat BufferedFormat(const TransferCase& c) {
  // One-bit images stay kv1g whether or not the native format is asked for, so this test comes
  // before the flag.
  if (c.bits == 1) return kv1g;
  if (!c.nativePixelFormat) return kv24RGB;
  switch (c.bits) {
    case 8:
      return kv8g;
    case 16:
      return kv16g;
    case 48:
      return kv48RGB;
    default:
      return kv24RGB;
  }
}

// Any format without a case of its own is compared as 24-bit RGB, so a new result of
// BufferedFormat needs a case here too.
vscan::DestFormat ExpectFormat(TKVPixelFormat format) {
  switch (format) {
    case kv1g:
      return vscan::DestFormat::kv1g;
    case kv8g:
      return vscan::DestFormat::kv8g;
    case kv16g:
      return vscan::DestFormat::kv16g;
    case kv48RGB:
      return vscan::DestFormat::kv48RGB;
    default:
      return vscan::DestFormat::kv24RGB;
  }
}

class TransferModeTest : public AcquireFixture,
                         public ::testing::WithParamInterface<TransferCase> {};

// The frame measures 1.5 by 1 inch, hence 150 x 100 pixels at 100 dpi. Colours are compared in
// every mode, but bytes only for buffered transfers, where BufferedFormat predicts the layout.
TEST_P(TransferModeTest, DeliversTheChartsPixelsSizeAndResolution) {
  const TransferCase c = GetParam();
  UseProfile("");
  const InchFrame frame{1.1, 0.9, 2.6, 1.9};
  Request(100, c.pixelType, c.bits, frame);
  // Native transfer has no switch of its own: it is what remains when both of these are false.
  params.SetBufferedTransfer(c.mode == Mode::buffered);
  params.SetFileTransfer(c.mode == Mode::file);

  ASSERT_TRUE(Acquire(c.nativePixelFormat)) << testing::PrintToString(trace.Entries());

  const vscan::ExpectedImage expected = Expected(100, c.pixelType, c.bits, frame);
  EXPECT_EQ(bitmap.Width(), 150);
  EXPECT_EQ(bitmap.Height(), 100);
  EXPECT_EQ(ColourDifference(expected, bitmap), "");
  if (c.mode == Mode::buffered) {
    ASSERT_EQ(bitmap.PixelFormat(), BufferedFormat(c));
    EXPECT_EQ(ByteDifference(
                  vscan::ConvertForDestination(expected, ExpectFormat(BufferedFormat(c))), bitmap),
              "");
    EXPECT_TRUE(trace.Has("KVTW_XferReady : buffered transfer mode"));
  } else if (c.mode == Mode::native) {
    // The import yields 24-bit RGB for every depth above 1 bit, even 16-bit grey and 48-bit
    // colour, and even when the native pixel format is requested.
    EXPECT_EQ(bitmap.PixelFormat(), c.bits == 1 ? kv1g : kv24RGB);
    EXPECT_TRUE(trace.Has("KVTW_XferReady : Native transfer mode"));
  } else {
    EXPECT_TRUE(trace.Has("KVTW_XferReady : File transfer mode"));
  }
  EXPECT_EQ(io.DpiX(), 100);
  EXPECT_EQ(io.DpiY(), 100);
  EXPECT_EQ(io.Width(), 150);
  EXPECT_EQ(io.Height(), 100);
  EXPECT_FALSE(KVGlobalSettings().IsInsideTwain());
}

// Three modes, five depths and both settings of the format flag give 30 cases. Each depth has a
// different bit count, which keeps the names from CaseName unique.
std::vector<TransferCase> AllCases() {
  const struct {
    uint16_t pixelType;
    uint16_t bits;
  } depths[] = {{twain::TWPT_BW, 1},
                {twain::TWPT_GRAY, 8},
                {twain::TWPT_GRAY, 16},
                {twain::TWPT_RGB, 24},
                {twain::TWPT_RGB, 48}};
  std::vector<TransferCase> cases;
  for (Mode mode : {Mode::native, Mode::buffered, Mode::file}) {
    for (const auto& depth : depths) {
      for (bool native : {false, true}) {
        cases.push_back(TransferCase{mode, depth.pixelType, depth.bits, native});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ModesAndDepths, TransferModeTest, ::testing::ValuesIn(AllCases()),
                         CaseName);

}  // namespace
}  // namespace korvel::test
