// The engine over the SANE source in each of its transfer modes: the mode it
// settles through ICAP_XFERMECH is the one it transfers in, and the image
// that arrives in the bitmap is libsane's own, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "acquire_fixture.h"
#include "sane_fixture.h"

namespace korvel::test {
namespace {

using namespace twain;

struct EngineMode {
  const char* name;
  bool buffered;
  bool file;
  const char* traced;  // the engine's trace line of the transfer it made
};

constexpr EngineMode kModes[] = {{"Native", false, false, "Native transfer mode"},
                                 {"Memory", true, false, "buffered transfer mode"},
                                 {"File", false, true, "File transfer mode"}};

// The bitmap as packed R, G, B rows.
Image FromBitmap(const TKVBitmap& bitmap) {
  Image image = SizedImage(bitmap.Width(), bitmap.Height(), 24);
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = image.data.data() + size_t{image.rowBytes} * y;
    for (int32_t x = 0; x < image.width; ++x) {
      const TKVRGB p = bitmap.Pixel(x, y);
      row[3 * x] = p.r;
      row[3 * x + 1] = p.g;
      row[3 * x + 2] = p.b;
    }
  }
  return image;
}

bool Traced(const std::vector<std::string>& entries, const std::string& text) {
  return std::ranges::any_of(
      entries, [&](const std::string& entry) { return entry.find(text) != std::string::npos; });
}

// The engine's acquisition fixture, with the SANE test backend in place of a profile.
class SaneEngineTest : public AcquireFixture, public ::testing::WithParamInterface<EngineMode> {};

TEST_P(SaneEngineTest, TransfersInTheModeItSettledLibsanesImage) {
  const EngineMode& mode = GetParam();
  env.UseSaneTestBackend(TestBackendConfig({{"mode", "Color"}}));
  // Read before the engine's source starts libsane for itself.
  const Image expected = ReadWithLibsane("test:0", {});
  ASSERT_GT(expected.height, 0);

  if (road) {
    // The standard manager lists the library as one source, which opens the
    // first device SANE finds; it is made the default there.
    env.SetVariable("KORVEL_STANDARD_DSM_DEFAULT", "korvel_sane.ds");
  } else {
    ASSERT_TRUE(params.SelectSourceByName(kFirstDevice));
  }
  params.XResolution().SetCurrentValue(50);
  params.YResolution().SetCurrentValue(50);
  params.PixelType().SetCurrentValue(TWPT_RGB);
  params.BitDepth().SetCurrentValue(24);
  params.SetAcquireFrameEnabled(false);
  params.SetVisibleDialog(false);
  params.SetBufferedTransfer(mode.buffered);
  params.SetFileTransfer(mode.file);
  ASSERT_TRUE(Acquire()) << ::testing::PrintToString(trace.Entries());

  const std::vector<std::string> entries = trace.Entries();
  EXPECT_TRUE(Traced(entries, mode.traced)) << ::testing::PrintToString(entries);
  // Memory is the one mode the engine asks for through ICAP_XFERMECH, and keeps only
  // when the source then reports it as current.
  EXPECT_EQ(Traced(entries, "TWSX_MEMORY - ICAP_XFERMECH"), mode.buffered);
  EXPECT_EQ(FirstDifference(expected, FromBitmap(bitmap)), "");
  EXPECT_EQ(io.Width(), expected.width);
  EXPECT_EQ(io.Height(), expected.height);
}

INSTANTIATE_TEST_SUITE_P(Modes, SaneEngineTest, ::testing::ValuesIn(kModes),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace korvel::test
