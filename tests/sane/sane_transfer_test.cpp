// Every image the source delivers equals what libsane itself delivers for
// the same options, read directly: each mechanism and pixel type, a frame
// given in inches, the hand scanner's image of unknown length, three-pass
// colour, padded lines, fuzzy parameters, short reads, 16-bit samples in
// both byte orders, the feeder until it runs empty, and a page cancelled in
// its middle.
#include <tuple>

#include "sane_fixture.h"
#include "win/memory.h"

namespace korvel::test {
namespace {

using namespace twain;

// Holds each image that comes through the TWAIN source against one read straight from libsane
// under the same settings. A test writes the backend's configuration, reads the reference, and
// only then opens the manager and the source, sets capabilities, starts the transfer and pulls the
// image by one mechanism. FirstDifference answers with text, and an empty string means that the
// two images agree. The parameterised suites vary pixel format, mechanism and backend settings,
// while the single tests cover frames, padded rows, feeder batches and pages given up early.
struct PixelFormat {
  const char* name;
  TW_UINT16 pixelType;
  // TWAIN counts bits per pixel here, while depth below is the backend's bits per sample: rgb48 is
  // 48 on this side and 16 on the other.
  TW_UINT16 bitDepth;
  const char* mode;
  int depth;
};

// Black and white has no backend mode of its own in this table: it is Gray at depth 1, so the
// first three rows differ only in depth on the SANE side.
constexpr PixelFormat kFormats[] = {
    {"bw", TWPT_BW, 1, "Gray", 1},         {"gray8", TWPT_GRAY, 8, "Gray", 8},
    {"gray16", TWPT_GRAY, 16, "Gray", 16}, {"rgb24", TWPT_RGB, 24, "Color", 8},
    {"rgb48", TWPT_RGB, 48, "Color", 16},
};

enum class Mechanism { memoryHandle, memoryPointer, native, bmp, tiff, png };

// FormatName looks up its suffix here. Two mechanisms without an entry would give the same test
// name, and gtest rejects duplicate names in a suite.
constexpr std::pair<Mechanism, const char*> kMechanisms[] = {
    {Mechanism::memoryHandle, "memory_handle"},
    {Mechanism::memoryPointer, "memory_pointer"},
    {Mechanism::native, "native"},
    {Mechanism::bmp, "bmp"},
    {Mechanism::tiff, "tiff"},
    {Mechanism::png, "png"}};

class SaneTransferTest : public SaneSourceTest {
 protected:
  // The pixel type goes first because ICAP_BITDEPTH applies to the pixel type currently set. A
  // failed ASSERT leaves only this helper, so the calling test still runs on.
  void SetFormat(const PixelFormat& format) {
    ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, format.pixelType), TWRC_SUCCESS);
    ASSERT_EQ(SetOne(ICAP_BITDEPTH, TWTY_UINT16, format.bitDepth), TWRC_SUCCESS);
  }

  // The two memory variants differ in buffer size as well as in how the buffer is passed: 65536
  // bytes by handle, 10000 by pointer. The same page is therefore cut into strips at different
  // places.
  Image Transfer(Mechanism mechanism) {
    switch (mechanism) {
      case Mechanism::memoryHandle:
        return MemoryTransfer(64 * 1024, true);
      case Mechanism::memoryPointer:
        return MemoryTransfer(10000, false);
      case Mechanism::native:
        return NativeTransfer();
      case Mechanism::bmp:
        return FileTransfer(TWFF_BMP);
      case Mechanism::tiff:
        return FileTransfer(TWFF_TIFF);
      case Mechanism::png:
        return FileTransfer(TWFF_PNG);
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point at
    // a newly added mechanism. A value that matches no case yields an empty image.
    return {};
  }

  // One image in the given way, compared with libsane's for the same settings.
  void ExpectSameImage(const std::map<std::string, std::string>& conf,
                       const std::vector<SaneSetting>& settings, Mechanism mechanism) {
    Configure(conf);
    // The direct read has to be over before the source opens the same backend, so this line stays
    // ahead of OpenManager.
    const Image expected = ReadWithLibsane("test:0", settings);
    // Two empty images could compare as equal, so an empty reference must end the test here.
    ASSERT_GT(expected.height, 0);
    OpenManager();
    ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
    StartTransfer();
    const Image delivered = Transfer(mechanism);
    EXPECT_EQ(FirstDifference(expected, delivered), "");
    // EndTransfer gives the number of images still pending; 0 means the device has nothing more to
    // deliver.
    EXPECT_EQ(EndTransfer(), 0);
  }
};

class SaneFormatTest : public SaneTransferTest,
                       public ::testing::WithParamInterface<std::tuple<PixelFormat, Mechanism>> {};

TEST_P(SaneFormatTest, DeliversLibsanesImage) {
  const auto& [format, mechanism] = GetParam();
  Configure({{"mode", format.mode}, {"depth", std::to_string(format.depth)}});
  // No settings are passed, so the reference takes mode and depth from the configuration just
  // written. The source gets the same format a second time, through SetFormat.
  const Image expected = ReadWithLibsane("test:0", {});
  OpenManager();
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  // The source opens with the configured mode; the application sets it as well.
  SetFormat(format);
  StartTransfer();
  const TW_IMAGEINFO info = ImageInfo();
  EXPECT_EQ(info.PixelType, format.pixelType);
  EXPECT_EQ(info.BitsPerPixel, format.bitDepth);
  // Nobody sets a resolution in this test; 50 is the value in force when it is left alone.
  EXPECT_EQ(info.XResolution.Whole, 50);
  EXPECT_EQ(FirstDifference(expected, Transfer(mechanism)), "");
  EXPECT_EQ(EndTransfer(), 0);
}

// gtest accepts only letters, digits and underscores in these names, which is why the parts are
// joined by an underscore.
std::string FormatName(const ::testing::TestParamInfo<std::tuple<PixelFormat, Mechanism>>& p) {
  std::string name = std::get<0>(p.param).name;
  for (const auto& [mechanism, text] : kMechanisms) {
    if (mechanism == std::get<1>(p.param)) name += std::string("_") + text;
  }
  return name;
}

// Five formats times six mechanisms give 30 tests, with names such as bw_memory_handle and
// rgb48_tiff.
INSTANTIATE_TEST_SUITE_P(AllFormats, SaneFormatTest,
                         ::testing::Combine(::testing::ValuesIn(kFormats),
                                            ::testing::Values(Mechanism::memoryHandle,
                                                              Mechanism::memoryPointer,
                                                              Mechanism::native, Mechanism::bmp,
                                                              Mechanism::tiff, Mechanism::png)),
                         FormatName);

TEST_F(SaneTransferTest, AFrameInInchesScansTheSameAreaAsTheGeometryInMillimetres) {
  Configure();
  const Image expected = ReadWithLibsane("test:0", {{"mode", std::string("Color")},
                                                    {"resolution", 75.0},
                                                    {"tl-x", 12.7},
                                                    {"tl-y", 25.4},
                                                    {"br-x", 63.5},
                                                    {"br-y", 76.2}});
  OpenManager();
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB), TWRC_SUCCESS);
  ASSERT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 75), TWRC_SUCCESS);
  // Left, top, right and bottom in inches. Times 25.4 they are the reference's millimetres: 0.5 is
  // 12.7, 1 is 25.4, 2.5 is 63.5 and 3 is 76.2. The area of 2 by 2 inches is nominally 150 by 150
  // pixels at 75 dpi.
  SetFrame(0.5, 1, 2.5, 3);
  StartTransfer();
  EXPECT_EQ(FirstDifference(expected, MemoryTransfer(1 << 20, true)), "");
}

TEST_F(SaneTransferTest, AHandScannersImageHasItsLengthAfterTheTransfer) {
  Configure({{"hand-scanner", "true"}});
  const Image expected = ReadWithLibsane("test:0", {});
  OpenManager();
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  StartTransfer();
  // TWAIN reports -1 for a length that is not known yet. The query has to come before the first
  // strip to see it.
  EXPECT_EQ(ImageInfo().ImageLength, -1);
  const Image delivered = MemoryTransfer(8192, true);
  EXPECT_EQ(FirstDifference(expected, delivered), "");
  // Asked again after the last strip, the source has counted the rows. The query comes before the
  // transfer is ended, while this image is still the current one.
  EXPECT_EQ(ImageInfo().ImageLength, expected.height);
}

// Test backend settings (as test.conf writes them) under which libsane's
// image must still come through unchanged.
struct BackendCase {
  const char* name;
  // Values are spelled as in test.conf, so the Grid picture below carries its own quotation marks.
  std::map<std::string, std::string> conf;
  Mechanism mechanism;
};

class SaneBackendCaseTest : public SaneTransferTest,
                            public ::testing::WithParamInterface<BackendCase> {};

TEST_P(SaneBackendCaseTest, DeliversLibsanesImage) {
  // Neither side gets any option beyond the configuration: the reference has no settings, and the
  // source must pick up mode and depth from the device by itself.
  ExpectSameImage(GetParam().conf, {}, GetParam().mechanism);
}

std::string BackendCaseName(const ::testing::TestParamInfo<BackendCase>& p) { return p.param.name; }

// In the three-pass cases the device sends one colour per pass, in the order named, and the source
// has to merge the passes into one image. The read limit of 37 bytes makes rows arrive in pieces.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaneBackendCaseTest,
    ::testing::Values(
        BackendCase{"hand_scanner_native", {{"hand-scanner", "true"}}, Mechanism::native},
        BackendCase{"hand_scanner_png", {{"hand-scanner", "true"}}, Mechanism::png},
        BackendCase{"three_pass_rgb",
                    {{"mode", "Color"}, {"three-pass", "true"}, {"three-pass-order", "RGB"}},
                    Mechanism::memoryHandle},
        BackendCase{"three_pass_gbr",
                    {{"mode", "Color"}, {"three-pass", "true"}, {"three-pass-order", "GBR"}},
                    Mechanism::memoryPointer},
        BackendCase{"three_pass_brg_16",
                    {{"mode", "Color"},
                     {"depth", "16"},
                     {"three-pass", "true"},
                     {"three-pass-order", "BRG"}},
                    Mechanism::native},
        BackendCase{"fuzzy_parameters", {{"fuzzy-parameters", "true"}}, Mechanism::memoryHandle},
        BackendCase{"short_reads",
                    {{"read-limit", "true"}, {"read-limit-size", "37"}},
                    Mechanism::memoryPointer},
        BackendCase{"swapped_16_gray",
                    {{"depth", "16"}, {"invert-endianess", "true"}},
                    Mechanism::memoryHandle},
        BackendCase{"swapped_16_colour",
                    {{"depth", "16"}, {"mode", "Color"}, {"invert-endianess", "true"}},
                    Mechanism::tiff},
        BackendCase{"grid_bw", {{"depth", "1"}, {"test-picture", "\"Grid\""}}, Mechanism::bmp}),
    BackendCaseName);

TEST_F(SaneTransferTest, PaddedLinesKeepTheDevicesBytesPerRow) {
  Configure({{"ppl-loss", "7"}, {"mode", "Color"}});
  const Image expected = ReadWithLibsane("test:0", {});
  OpenManager();
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  StartTransfer();
  std::vector<uint32_t> strides;
  const Image delivered = MemoryTransfer(1 << 16, true, nullptr, &strides);
  EXPECT_EQ(FirstDifference(expected, delivered), "");
  ASSERT_FALSE(strides.empty());
  // With an image 93 pixels wide, for example, a row would take (93 + 7) * 3 = 300 bytes and not
  // 279. The image's width leaves out the 7 pixels, but the row stride keeps them.
  EXPECT_EQ(strides.front(), (expected.width + 7) * 3u) << "the lost pixels stay in each row";
}

// Padded colour rows, of which 1 MiB holds no whole number.
TEST_F(SaneTransferTest, ThePreferredBufferHoldsWholeRows) {
  Configure({{"ppl-loss", "7"}, {"mode", "Color"}});
  OpenManager();
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  StartTransfer();
  TW_SETUPMEMXFER sizes{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &sizes), TWRC_SUCCESS);
  std::vector<uint32_t> strides;
  MemoryTransfer(sizes.Preferred, true, nullptr, &strides);
  ASSERT_FALSE(strides.empty());
  // Guards the next check: if 1 MiB were a multiple of the row, a source that simply answered 1
  // MiB would pass. A row of 300 bytes, for example, leaves 76 bytes over.
  EXPECT_NE((1u << 20) % strides.front(), 0u) << "a row that 1 MiB holds tells nothing";
  EXPECT_EQ(TW_UINT32{sizes.Preferred} % strides.front(), 0u) << sizes.Preferred;
  // The remainder check alone would accept a size of 0, so at least one row is demanded as well.
  EXPECT_GE(TW_UINT32{sizes.Preferred}, strides.front());
}

// The handle's block is larger than the Length the application offers.
TEST_F(SaneTransferTest, MemoryStripsStayWithinTheLengthOfALargerBlock) {
  Configure({{"mode", "Color"}});
  OpenManager();
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  StartTransfer();
  // The block has 65536 bytes but Length says 5000. A source that went by the size of the block
  // would write past 5000, and the returned text would then not be empty.
  EXPECT_EQ(StripBeyondLength(1 << 16, 5000), "");
}

TEST_F(SaneTransferTest, TheFeederDeliversPagesUntilTheDeviceHasNoMore) {
  Configure({{"mode", "Gray"}});
  const Image expected = ReadWithLibsane("test:0", {});
  OpenManager();
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  StartTransfer();
  int pages = 0;
  // The count may be 65535, TWAIN's value for an unknown number of further images, so the loop
  // only looks for 0. The limit of 20 ends it if 0 never comes.
  for (TW_UINT16 pending = 1; pending != 0 && pages < 20; ++pages) {
    EXPECT_EQ(FirstDifference(expected, MemoryTransfer(1 << 16, true)), "") << pages;
    pending = EndTransfer();
  }
  EXPECT_EQ(pages, 10) << "the test backend's feeder holds ten sheets";
  const auto log = ManagerLog();
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& l) { return l.find("feeder is empty") != l.npos; }),
            log.end());
}

TEST_F(SaneTransferTest, TheTransferCountStopsTheFeeder) {
  Open();
  ASSERT_EQ(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  // Three is below the ten sheets in the feeder, so stopping there can only come from the count
  // and not from running empty.
  ASSERT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 3), TWRC_SUCCESS);
  StartTransfer();
  int pages = 0;
  for (TW_UINT16 pending = 1; pending != 0 && pages < 20; ++pages) {
    NativeTransfer();
    pending = EndTransfer();
  }
  EXPECT_EQ(pages, 3);
}

TEST_F(SaneTransferTest, APageEndedInItsMiddleLeavesTheDeviceReadyForTheNext) {
  Configure({{"mode", "Color"}});
  const Image expected = ReadWithLibsane("test:0", {});
  OpenManager();
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  StartTransfer();
  ImageInfo();
  HGLOBAL block = GlobalAlloc(GHND, 4096);
  TW_IMAGEMEMXFER xfer{};
  xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_HANDLE, 4096, block};
  // TWRC_SUCCESS, as opposed to TWRC_XFERDONE, says that more strips follow. This shows that
  // EndTransfer below really interrupts a page.
  EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_SUCCESS);
  // TWMF_APPOWNS leaves the block with the application, so the test frees it.
  GlobalFree(block);
  EXPECT_EQ(EndTransfer(), 0);
  TW_USERINTERFACE ui{};
  // Disabling returns the source to its opened state, from which StartTransfer can enable it
  // again.
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  StartTransfer();
  // Rows left over from the interrupted page would shift or replace rows of this one and show up
  // as a difference.
  EXPECT_EQ(FirstDifference(expected, MemoryTransfer(1 << 20, true)), "");
  EXPECT_EQ(EndTransfer(), 0);
}

TEST_F(SaneTransferTest, ResetBeforeTheFirstStripStopsThePage) {
  Configure();
  const Image expected = ReadWithLibsane("test:0", {});
  OpenManager();
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  StartTransfer();
  ImageInfo();
  TW_PENDINGXFERS pending{};
  // MSG_RESET drops all pending images at once, where MSG_ENDXFER ends just the current one. No
  // strip has been fetched yet, so the source is still ahead of the transfer proper.
  ASSERT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  TW_USERINTERFACE ui{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  StartTransfer();
  EXPECT_EQ(FirstDifference(expected, NativeTransfer()), "");
}

}  // namespace
}  // namespace korvel::test
