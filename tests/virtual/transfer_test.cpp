// Transfers in each mechanism and bit depth, feeder pages and the
// misbehaviours a profile asks for, pixels checked against the chart.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "vscan_fixture.h"
#include "win/memory.h"

namespace korvel::test {
namespace {

using namespace twain;

// A small frame at a low resolution keeps every case quick.
const std::string kSmall =
    "pixel_types = bw, gray, rgb, palette\n"
    "frame = 0.5, 0.25, 2.5, 1.75\n"
    "resolution = 75\n";

// CaseName uses the values as indexes into its array of names, so a new mechanism needs a name at
// the same position there.
enum class Mechanism { memoryHandle, memoryPointer, native };

struct DepthCase {
  TW_UINT16 pixelType;
  TW_UINT16 bits;
};

// The bit counts are for a whole pixel, not a channel: 24 and 48 are three channels of 8 and 16
// bits. Two entries share 8 bits and differ only in pixel type.
const DepthCase kDepths[] = {{TWPT_BW, 1},   {TWPT_GRAY, 8}, {TWPT_GRAY, 16},
                             {TWPT_RGB, 24}, {TWPT_RGB, 48}, {TWPT_PALETTE, 8}};

// Combine pairs each of the three mechanisms with each of the six depths, which gives 18 cases of
// the one test below.
class VirtualTransferTest : public VirtualScannerTest,
                            public ::testing::WithParamInterface<std::tuple<Mechanism, DepthCase>> {
};

TEST_P(VirtualTransferTest, DeliversTheChart) {
  const auto [mechanism, depth] = GetParam();
  Open(kSmall);
  // The pixel type goes first because ICAP_BITDEPTH applies to the pixel type that is current when
  // it is set.
  ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, depth.pixelType), TWRC_SUCCESS);
  ASSERT_EQ(SetOne(ICAP_BITDEPTH, TWTY_UINT16, depth.bits), TWRC_SUCCESS);
  StartTransfer();
  const TW_IMAGEINFO info = ImageInfo();
  // The frame is 2 inches wide and 1.5 high, so 75 dpi gives 150 columns and 112.5 rows, which the
  // device announces as 113.
  EXPECT_EQ(info.ImageWidth, 150);
  EXPECT_EQ(info.ImageLength, 113);
  EXPECT_EQ(info.BitsPerPixel, depth.bits);
  EXPECT_EQ(info.PixelType, depth.pixelType);
  // ImageInfo has to run before Expected: besides returning the description it notes the frame
  // that Expected draws from.
  const vscan::ExpectedImage expected = Expected(info);
  // Native transfer returns the whole image in one call. The two memory cases share a 4096-byte
  // buffer and differ only in whether the application passes a handle or a pointer; a 48-bit row
  // takes 900 bytes, so that image needs many strips.
  const Image got = mechanism == Mechanism::native
                        ? NativeTransfer()
                        : MemoryTransfer(4096, mechanism == Mechanism::memoryHandle);
  EXPECT_EQ(Compare(expected, got), "");
  // A flatbed has one image, so nothing may be pending once it is ended.
  EXPECT_EQ(EndTransfer(), 0);
}

// The name joins mechanism, pixel type and bits, as in MemoryHandle_type1_bits8 for 8-bit grey.
// The type is needed to keep names unique, since grey and palette both have an 8-bit case, and
// GoogleTest rejects duplicates.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Mechanism, DepthCase>>& p) {
  const char* mechanisms[] = {"MemoryHandle", "MemoryPointer", "Native"};
  const DepthCase d = std::get<1>(p.param);
  return std::string(mechanisms[static_cast<int>(std::get<0>(p.param))]) + "_type" +
         std::to_string(d.pixelType) + "_bits" + std::to_string(d.bits);
}

INSTANTIATE_TEST_SUITE_P(MechanismsAndDepths, VirtualTransferTest,
                         ::testing::Combine(::testing::Values(Mechanism::memoryHandle,
                                                              Mechanism::memoryPointer,
                                                              Mechanism::native),
                                            ::testing::ValuesIn(kDepths)),
                         CaseName);

// The profile's default image is 24-bit colour, 450 bytes a row, so a 1000-byte buffer holds two
// whole rows and leaves 100 bytes over. The 113 rows then come as 56 strips of two and a last one
// of a single row at offset 112.
TEST_F(VirtualScannerTest, MemoryStripsRespectTheBufferGiven) {
  Open(kSmall);
  StartTransfer();
  const TW_IMAGEINFO info = ImageInfo();
  const Image got = MemoryTransfer(1000, true);
  EXPECT_EQ(Compare(Expected(info), got), "");
  // The strip sizes are read from the journal because MemoryTransfer hands back only the assembled
  // image.
  for (const VscanRequest& r : Journal()) {
    if (!r.Is("DAT_IMAGEMEMXFER", "MSG_GET")) continue;
    EXPECT_EQ(r.Field("length"), "1000");
    EXPECT_EQ(r.Field("out.rows"), r.Field("out.yoffset") == "112" ? "1" : "2");
  }
}

// The handle's block is larger than the Length the application offers.
TEST_F(VirtualScannerTest, MemoryStripsStayWithinTheLengthOfALargerBlock) {
  Open(kSmall);
  StartTransfer();
  // The block has 65536 bytes but only 1000 are offered, so a source that sized its strips by the
  // block instead of by Length would be caught here.
  EXPECT_EQ(StripBeyondLength(1 << 16, 1000), "");
}

// The format string serves twice, as the extension of the file written and as the name of the test
// case.
struct FileCase {
  const char* format;
  TW_UINT16 twff;
  std::string signature;
};

// Each signature is built from a C string, which ends at the first zero byte, so TIFF is
// recognised by "II*" without the zero that follows it in a file.
const FileCase kFiles[] = {
    {"bmp", TWFF_BMP, "BM"},
    {"tiff", TWFF_TIFF, "II*"},
    {"png", TWFF_PNG, "\x89PNG"},
    {"jpeg", TWFF_JFIF, "\xFF\xD8\xFF"},
};

class VirtualFileTest : public VirtualScannerTest,
                        public ::testing::WithParamInterface<FileCase> {};

TEST_P(VirtualFileTest, WritesTheFileItWasGiven) {
  const FileCase& c = GetParam();
  Open(kSmall);
  // The mechanism and the file name are both settled in state 4, before StartTransfer, so the
  // source knows its target when the transfer is asked for.
  ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE), TWRC_SUCCESS);
  const std::string path = fEnv.WindowsDirectory() + "/scan." + c.format;
  TW_SETUPFILEXFER setup{};
  std::strcpy(setup.FileName, path.c_str());
  setup.Format = c.twff;
  ASSERT_EQ(Ds(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
  StartTransfer();
  const TW_IMAGEINFO info = ImageInfo();
  // A file transfer is a single request that writes the whole image. It answers TWRC_XFERDONE at
  // once, with no TWRC_SUCCESS steps before it as in a memory transfer.
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GE(bytes.size(), c.signature.size());
  EXPECT_EQ(bytes.substr(0, c.signature.size()), c.signature);
  // A BMP file is a 14-byte file header followed by a DIB, so skipping those bytes lets FromDib
  // read it like a native transfer. The other formats are checked by their signature alone.
  if (c.twff == TWFF_BMP) {
    const auto* dib = reinterpret_cast<const uint8_t*>(bytes.data()) + 14;
    EXPECT_EQ(Compare(Expected(info), FromDib(dib, bytes.size() - 14)), "");
  }
  EXPECT_EQ(EndTransfer(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, VirtualFileTest, ::testing::ValuesIn(kFiles),
                         [](const auto& p) { return std::string(p.param.format); });

TEST_F(VirtualScannerTest, FileSetupRefusesAFormatItDoesNotWrite) {
  Open("file_formats = bmp, png\n");
  TW_SETUPFILEXFER setup{};
  std::strcpy(setup.FileName, "/tmp/x.tif");
  setup.Format = TWFF_TIFF;
  // Request fetches the condition code directly after the failure. The braces turn the constants
  // into TW_UINT16 so that the expected pair has the same type as the one returned.
  EXPECT_EQ(Request(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup),
            std::make_pair(TW_UINT16{TWRC_FAILURE}, TW_UINT16{TWCC_BADVALUE}));
}

// A frame of 2 x 1 inches at 75 dpi makes each page 150 x 75 pixels. Tests append their own
// profile lines to this text, so it has to end with a newline.
const std::string kFeeder =
    "flatbed = false\nfeeder = true\nfeeder_pages = 3\nresolution = 75\n"
    "frame = 0, 0, 2, 1\n";

// One StartTransfer covers the whole stack: each EndTransfer moves on to the next sheet and
// returns how many are left, so three pages count down 2, 1, 0.
TEST_F(VirtualScannerTest, FeederDeliversEachPageThenIsEmpty) {
  Open(kFeeder);
  StartTransfer();
  std::vector<TW_UINT16> counts;
  std::vector<std::vector<uint8_t>> pages;
  for (int sheet = 0; sheet < 3; ++sheet) {
    const TW_IMAGEINFO info = ImageInfo();
    const Image got = MemoryTransfer(65536, true);
    EXPECT_EQ(Compare(Expected(info, true, sheet), got), "") << "sheet " << sheet;
    pages.push_back(got.data);
    counts.push_back(EndTransfer());
  }
  EXPECT_EQ(counts, (std::vector<TW_UINT16>{2, 1, 0}));
  // The sheets must differ from each other, otherwise a device that repeated its first page could
  // not be told from one that feeds.
  EXPECT_NE(pages[0], pages[1]);
  TW_USERINTERFACE ui{};
  // With nothing pending the source is only enabled, so it can be disabled back to state 4. There
  // the feeder reports itself empty, and enabling again is refused for want of paper.
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Current(CAP_FEEDERLOADED), 0);
  EXPECT_EQ(Request(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui),
            std::make_pair(TW_UINT16{TWRC_FAILURE}, TW_UINT16{TWCC_NOMEDIA}));
}

TEST_F(VirtualScannerTest, DuplexDeliversBothSidesOfEachSheet) {
  Open(
      "flatbed = false\nfeeder = true\nfeeder_pages = 2\nduplex = 1pass\nresolution = 75\n"
      "frame = 0, 0, 2, 1\n");
  EXPECT_EQ(Current(CAP_DUPLEX), 1);  // one-pass duplex
  // Being able to scan both sides is not enough: the application has to switch duplex on before it
  // enables the source.
  ASSERT_EQ(SetOne(CAP_DUPLEXENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  StartTransfer();
  std::vector<TW_UINT16> counts;
  std::vector<std::vector<uint8_t>> images;
  // Images arrive front then back of each sheet, so two sheets give four images and the counts 3,
  // 2, 1, 0. The first two images are the sides of one sheet and must differ.
  for (int sheet = 0; sheet < 2; ++sheet) {
    for (int side = 0; side < 2; ++side) {
      const TW_IMAGEINFO info = ImageInfo();
      const Image got = MemoryTransfer(65536, true);
      EXPECT_EQ(Compare(Expected(info, true, sheet, side), got), "")
          << "sheet " << sheet << " side " << side;
      images.push_back(got.data);
      counts.push_back(EndTransfer());
    }
  }
  EXPECT_EQ(counts, (std::vector<TW_UINT16>{3, 2, 1, 0}));
  EXPECT_NE(images[0], images[1]);
  TW_USERINTERFACE ui{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Current(CAP_FEEDERLOADED), 0);
}

TEST_F(VirtualScannerTest, FlatbedScansTheImageOnTheGlass) {
  // A 2 x 1 24-bit BMP, red then blue, laid on the glass at 16 dpi; scanned
  // at 32 dpi each of its pixels covers 2 x 2, and beyond it the glass is white.
  const unsigned char bmp[] = {'B', 'M', 62,  0,   0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                               40,  0,   0,   0,   2, 0, 0, 0, 1, 0, 0,  0, 1, 0,
                               24,  0,  // size, 2 x 1, 24 bits
                               0,   0,   0,   0,   8, 0, 0, 0, 0, 0, 0,  0, 0, 0,
                               0,   0,  // no compression, 8 bytes, no resolution
                               0,   0,   0,   0,   0, 0, 0, 0,   // colour counts
                               0,   0,   255, 255, 0, 0, 0, 0};  // red, blue, padding
  // The profile names glass.bmp without a directory, so the file is put in the virtual source's
  // own folder, and before Open, which loads the source.
  const std::filesystem::path profiles = fEnv.SourcesDirectory() + "/korvel_virtual";
  std::filesystem::create_directories(profiles);
  // The stream is a temporary that closes at the end of this statement, so the file is complete on
  // disk before the source reads it.
  std::ofstream(profiles / "glass.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  Open(
      "pixel_types = rgb\nresolutions = 32\nresolution = 32\nframe = 0, 0, 0.25, 0.125\n"
      "glass_image = glass.bmp\nglass_image_dpi = 16\n");
  StartTransfer();
  // The frame of 0.25 x 0.125 inch at 32 dpi is 8 x 4 pixels of 3 bytes, so 24 bytes a row. All of
  // it starts white, and the loop paints the 4 x 2 corner the picture covers: columns 0 and 1 red,
  // 2 and 3 blue.
  vscan::ExpectedImage expected{8, 4, 24, 24, std::vector<uint8_t>(24 * 4, 0xFF)};
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      uint8_t* pixel = expected.data.data() + 24 * y + 3 * x;
      pixel[0] = x < 2 ? 0xFF : 0;  // red
      pixel[1] = 0;
      pixel[2] = x < 2 ? 0 : 0xFF;  // blue
    }
  }
  EXPECT_EQ(Compare(expected, MemoryTransfer(4096, true)), "");
}

TEST_F(VirtualScannerTest, TransferCountLimitsTheBatchAndResetDropsTheRest) {
  Open(kFeeder);
  // The feeder holds three pages but the application asks for two, so the pending count starts at
  // 2.
  ASSERT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
  StartTransfer();
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 2);
  // MSG_RESET drops the whole batch without any image having been fetched, so the feeder still
  // reports paper afterwards.
  ASSERT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  EXPECT_EQ(Current(CAP_FEEDERLOADED), 1);
}

TEST_F(VirtualScannerTest, ContinuousRowsNumberEachPageOnFromThePreviousOnes) {
  Open(kFeeder + "continuous_rows = yes\n");
  StartTransfer();
  for (int sheet = 0; sheet < 3; ++sheet) {
    // The journal grows over the whole test, so its length before this page marks where the page's
    // own requests begin.
    const size_t before = Journal().size();
    const TW_IMAGEINFO info = ImageInfo();
    const Image got = MemoryTransfer(4096, true);
    // Pages are 75 rows long, so the first strip of sheets 0, 1 and 2 must start at row 0, 75 and
    // 150.
    const int32_t base = sheet * info.ImageLength;
    std::vector<std::string> offsets;
    const std::vector<VscanRequest> journal = Journal();
    for (size_t i = before; i < journal.size(); ++i) {
      if (journal[i].Is("DAT_IMAGEMEMXFER", "MSG_GET")) {
        offsets.push_back(journal[i].Field("out.yoffset"));
      }
    }
    ASSERT_GT(offsets.size(), 1u);
    EXPECT_EQ(offsets.front(), std::to_string(base)) << "sheet " << sheet;
    ASSERT_EQ(got.height, base + info.ImageLength);
    // MemoryTransfer keeps the offsets it is given, so sheet 1 arrives as 150 rows of which only
    // the last 75 belong to it. Cutting off the first base rows leaves a page that can be compared
    // with the chart.
    Image page = got;
    page.height = info.ImageLength;
    page.data.erase(page.data.begin(), page.data.begin() + size_t{got.rowBytes} * base);
    EXPECT_EQ(Compare(Expected(info, true, sheet), page), "") << "sheet " << sheet;
    EndTransfer();
  }
}

// --- Misbehaviours -------------------------------------------------------

TEST_F(VirtualScannerTest, RefusesBuffersAboveItsPreferredSize) {
  Open(kSmall + "preferred_buffer = 8192\nrefuse_buffer_above_preferred = true\n");
  StartTransfer();
  TW_SETUPMEMXFER sizes{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &sizes), TWRC_SUCCESS);
  EXPECT_EQ(TW_UINT32{sizes.Preferred}, 8192u);
  // A buffer of twice the preferred size must be refused. The refusal leaves the image
  // untransferred, so the same image can then be fetched whole with 8192 bytes.
  TW_UINT16 rc = 0;
  MemoryTransfer(16384, true, &rc);
  EXPECT_EQ(rc, TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  const TW_IMAGEINFO info = ImageInfo();
  EXPECT_EQ(Compare(Expected(info), MemoryTransfer(8192, true)), "");
}

TEST_F(VirtualScannerTest, PaperJamsOnTheGivenPage) {
  Open(kFeeder + "paper_jam_page = 2\n");
  StartTransfer();
  // The first page passes undisturbed and leaves two pending; the jam strikes while the second is
  // being read.
  MemoryTransfer(65536, true);
  EXPECT_EQ(EndTransfer(), 2);
  TW_UINT16 rc = 0;
  const Image partial = MemoryTransfer(4096, true, &rc);
  EXPECT_EQ(rc, TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_PAPERJAM);
  // The rows sent before the jam are kept: 37 of the page's 75, half of them rounded down.
  EXPECT_EQ(partial.height, 37);
  TW_PENDINGXFERS pending{};
  // The reset ends the jammed page and drops the one behind it.
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
}

TEST_F(VirtualScannerTest, UserCancelsAtTheGivenRow) {
  Open(kSmall + "cancel_at_row = 10\n");
  StartTransfer();
  TW_UINT16 rc = 0;
  // Strips of two rows reach row 10 after five requests, and the next one is cancelled. The ten
  // rows already sent are still returned.
  const Image got = MemoryTransfer(1000, true, &rc);
  EXPECT_EQ(rc, TWRC_CANCEL);
  EXPECT_EQ(got.height, 10);
  EXPECT_EQ(EndTransfer(), 0);
  // Ending the cancelled image leaves the source enabled, so it has to be disabled before a second
  // scan can start.
  ASSERT_EQ(Enable(false) == TWRC_FAILURE, true);  // still enabled: state 5
  TW_HANDLE handle = nullptr;
  TW_USERINTERFACE ui{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  StartTransfer();
  // The same cancellation in a native transfer yields no partial image: the handle stays null and
  // there is nothing to free.
  EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_CANCEL);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(VirtualScannerTest, LengthIsUnknownUntilTheTransferIsDone) {
  Open(kSmall + "unknown_length = true\n");
  StartTransfer();
  EXPECT_EQ(ImageInfo().ImageLength, -1);
  const Image got = MemoryTransfer(4096, true);
  // The description is asked for again after the transfer because the length is -1 until then, and
  // Expected needs the real 113 rows.
  TW_IMAGEINFO after = ImageInfo();
  EXPECT_EQ(after.ImageLength, 113);
  EXPECT_EQ(Compare(Expected(after), got), "");
}

TEST_F(VirtualScannerTest, DeliversFewerRowsThanAnnounced) {
  Open(kSmall + "delivered_rows = 20\n");
  StartTransfer();
  EXPECT_EQ(ImageInfo().ImageLength, 113);
  const Image got = MemoryTransfer(4096, true);
  // The height comes from the strips that arrived, not from the 113 rows announced, so an
  // application has to count rows itself.
  EXPECT_EQ(got.height, 20);
}

TEST_F(VirtualScannerTest, StripsCarryColumnOffsets) {
  Open(kSmall + "strip_columns = 64\n");
  StartTransfer();
  const TW_IMAGEINFO info = ImageInfo();
  EXPECT_EQ(Compare(Expected(info), MemoryTransfer(4096, false)), "");
  // A set folds the offsets repeated in each band of rows into one. 150 columns cut at 64 start at
  // 0, 64 and 128, the last piece being 22 wide.
  std::set<std::string> offsets;
  for (const VscanRequest& r : Journal()) {
    if (r.Is("DAT_IMAGEMEMXFER", "MSG_GET")) offsets.insert(r.Field("out.xoffset"));
  }
  EXPECT_EQ(offsets, (std::set<std::string>{"0", "64", "128"}));
}

TEST_F(VirtualScannerTest, PlanarOnlyColourComesInPlanes) {
  Open(kSmall + "planar_only = true\n");
  // A device that knows only planes must refuse to be set to chunky pixels, rather than accept and
  // send planes regardless.
  EXPECT_EQ(SetOne(ICAP_PLANARCHUNKY, TWTY_UINT16, TWPC_CHUNKY), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  StartTransfer();
  const TW_IMAGEINFO info = ImageInfo();
  EXPECT_EQ(info.Planar, 1);
  ASSERT_EQ(info.BitsPerPixel, 24);
  // Red, green and blue planes in turn, each from row 0, put back together
  // as chunky pixels to compare with the chart.
  Image got{info.ImageWidth, info.ImageLength, 24, 3u * static_cast<uint32_t>(info.ImageWidth), {}};
  got.data.resize(size_t{got.rowBytes} * got.height);
  constexpr uint32_t kBuffer = 4096;
  // One movable block serves all strips. It is locked only while a strip is copied out and
  // unlocked before the source is asked to fill it again.
  HGLOBAL block = GlobalAlloc(GHND, kBuffer);
  TW_UINT16 rc = TWRC_SUCCESS;
  uint32_t rows = 0;
  size_t plane = 0;
  while (rc == TWRC_SUCCESS && plane < 3) {
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_HANDLE, kBuffer, static_cast<void*>(block)};
    rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    const uint32_t bytesPerRow = xfer.BytesPerRow, columns = xfer.Columns;
    const uint32_t top = xfer.YOffset, left = xfer.XOffset, stripRows = xfer.Rows;
    EXPECT_GE(bytesPerRow, columns);
    // These bounds, with plane below 3 from the loop condition, keep the writes below inside the
    // assembled image.
    ASSERT_LE(size_t{top} + stripRows, size_t(info.ImageLength));
    ASSERT_LE(size_t{left} + columns, size_t(info.ImageWidth));
    const auto* src = static_cast<const uint8_t*>(GlobalLock(block));
    for (uint32_t r = 0; r < stripRows; ++r) {
      for (uint32_t x = 0; x < columns; ++x) {
        // A plane holds one byte per pixel, which goes to every third byte of the chunky row:
        // green, plane 1, of column 2 lands at byte 3 * 2 + 1 = 7.
        got.data[size_t{got.rowBytes} * (top + r) + 3 * (left + x) + plane] =
            src[size_t{bytesPerRow} * r + x];
      }
    }
    GlobalUnlock(block);
    rows += stripRows;
    // A strip that reaches the last row completes its plane. The source answers TWRC_SUCCESS
    // between planes and TWRC_XFERDONE only after the third, so 3 x 113 = 339 rows are expected in
    // all.
    if (top + stripRows == uint32_t(info.ImageLength)) ++plane;
  }
  GlobalFree(block);
  EXPECT_EQ(rc, TWRC_XFERDONE);
  EXPECT_EQ(rows, 3u * 113u);
  EXPECT_EQ(Compare(Expected(info), got), "");
}

TEST_F(VirtualScannerTest, CompressedStripsUnpackToTheChart) {
  Open(kSmall + "compression = packbits\n");
  // Uncompressed data is refused, so the application has to take PackBits. The chart it is
  // compared with is not compressed, which makes the match depend on correct unpacking.
  EXPECT_EQ(SetOne(ICAP_COMPRESSION, TWTY_UINT16, TWCP_NONE), TWRC_FAILURE);
  StartTransfer();
  const TW_IMAGEINFO info = ImageInfo();
  EXPECT_EQ(info.Compression, TWCP_PACKBITS);
  EXPECT_EQ(Compare(Expected(info), MemoryTransfer(4096, true)), "");
}

TEST_F(VirtualScannerTest, VanillaOnlyDeviceSendsBlackAsOne) {
  Open(kSmall + "vanilla_only = true\n");
  EXPECT_EQ(SetOne(ICAP_PIXELFLAVOR, TWTY_UINT16, TWPF_CHOCOLATE), TWRC_FAILURE);
  ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW), TWRC_SUCCESS);
  StartTransfer();
  const TW_IMAGEINFO info = ImageInfo();
  vscan::ExpectedImage expected = Expected(info);
  // Vanilla turns the meaning of each bit round, so the chart's bytes are complemented, bits that
  // pad a row included.
  for (uint8_t& b : expected.data) b = static_cast<uint8_t>(~b);
  EXPECT_EQ(Compare(expected, MemoryTransfer(4096, true)), "");
}

TEST_F(VirtualScannerTest, DeviceThatFailsToOpenOrEnable) {
  // Open would go on to open the source as well; here the manager alone is opened so that the
  // source's refusal can be observed.
  OpenManagerOnly("fail_open = true\n");
  EXPECT_EQ(OpenSource(), TWRC_FAILURE);
}

TEST_F(VirtualScannerTest, DeviceThatFailsToEnable) {
  // Opening still succeeds with this profile, and only the step from state 4 to 5 fails, with a
  // condition code that gives a reason.
  Open("fail_enable = true\n");
  EXPECT_EQ(Enable(false), TWRC_FAILURE);
  EXPECT_NE(Condition(), TWCC_SUCCESS);
}

TEST_F(VirtualScannerTest, ExceptionFromARequestReachesTheApplication) {
  Open("throw_on = DAT_IMAGEINFO\nthrow_message = lamp failure\n");
  StartTransfer();
  TW_IMAGEINFO info{};
  try {
    // The exception has to travel from the source through the manager to this call with its type
    // and text intact. Returning normally is the failure, hence the ADD_FAILURE after it.
    Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "lamp failure");
  }
  // Journal returns a temporary vector, so its last entry is copied rather than referred to. The
  // request is journalled even though it never returned a code.
  const VscanRequest last = Journal().back();
  EXPECT_EQ(last.rc, "EXCEPTION");
  EXPECT_EQ(last.Field("exception"), "lamp failure");
}

}  // namespace
}  // namespace korvel::test
