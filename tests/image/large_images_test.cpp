// Headers that promise more pixels than the limit allows or the file holds:
// refused before memory is taken, with the reason, and nothing changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dib_builder.h"
#include "image/dib_import.h"
#include "image/image_error.h"
#include "image/image_file.h"
#include "image/image_limits.h"
#include "image_files_fixture.h"
#include "win/memory.h"

namespace {

// Reads a whole file from the folder the build names in KORVEL_DAMAGED_IMAGES; one that cannot be
// opened gives an empty vector.
std::vector<uint8_t> Damaged(const std::string& name) {
  std::ifstream in(std::string(KORVEL_DAMAGED_IMAGES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Base for tests that change the pixel limit. The limit is global, so TearDown puts the default
// back with 0 before the folder is removed.
class LargeImages : public ImageFiles {
 protected:
  void TearDown() override {
    SetKVMaxImagePixels(0);
    ImageFiles::TearDown();
  }

  // The message of the load's error; the image and its parameters stay as they were.
  std::string LoadError(const std::string& path) {
    TKVBitmap bmp;
    // A single pixel of value 5 and the file name "before" are the marks that show whether a
    // failed load touched its outputs.
    bmp.Allocate(1, 1, kv8g, 5);
    TIOParams params;
    params.SetFilename("before");
    // Returned when nothing is thrown, so the caller's comparison fails with readable text.
    // Exceptions other than EKVImageError pass through to the test.
    std::string message = "no error";
    try {
      LoadImageFile(path, bmp, params);
    } catch (const EKVImageError& e) {
      message = e.what();
    }
    EXPECT_EQ(bmp.Width(), 1);
    EXPECT_EQ(bmp.Scanline(0)[0], 5);
    EXPECT_EQ(params.Filename(), "before");
    return message;
  }
};

struct DamagedCase {
  const char* name;
  const char* file;
  int64_t limit;  // 0: the default
  // Compared with the whole message, not just its beginning.
  const char* message;
};

class DamagedFiles : public LargeImages, public testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFiles, AreRefusedBeforeTheirPixelsAreTaken) {
  // Has to come before the load, which checks the limit in force at that time.
  SetKVMaxImagePixels(GetParam().limit);
  std::string path = WriteBytes("damaged", Damaged(GetParam().file));
  EXPECT_EQ(LoadError(path), GetParam().message);
}

// The TIFF header promises 24579 * 52003 = 1,278,181,737 pixels. The default limit refuses that,
// while 2,000,000,000 lets it through to the check against the file's length.
INSTANTIATE_TEST_SUITE_P(
    Reproducers, DamagedFiles,
    testing::Values(
        DamagedCase{"Tiff198Bytes", "tiff_198_bytes_10GB_rss.tif", 0,
                    "Image too large: 24579x52003"},
        // Within a raised limit the file's 198 bytes still cannot hold the rows;
        // the errors libtiff reported about stray tags are not the reason.
        DamagedCase{"Tiff198BytesRaisedLimit", "tiff_198_bytes_10GB_rss.tif", 2'000'000'000,
                    "TIFF file too short: its uncompressed 24579x52003 image needs more than the "
                    "198 bytes of the file"},
        DamagedCase{"Jpeg176Bytes", "jpeg_176_bytes_4GB_rss.jpg", 0,
                    "Image too large: 64256x65041"}),
    [](const auto& p) { return p.param.name; });

TEST_F(LargeImages, JpegThatEndsEarlyIsAnErrorNotInventedRows) {
  std::vector<uint8_t> bytes = Damaged("jpeg_176_bytes_4GB_rss.jpg");
  // Within the limit: 2000 rows of 3000 pixels, from a few bytes of data.
  const std::vector<uint8_t> frame = {0xFF, 0xC0, 0x00, 0x0B, 0x08};
  // Finds the frame header by its marker, length and sample depth. Counted from there, bytes 5 and
  // 6 are the height and 7 and 8 the width, high byte first: 2000 becomes 7, 208 and 3000 becomes
  // 11, 184.
  auto sof = std::search(bytes.begin(), bytes.end(), frame.begin(), frame.end());
  // Without a match sof is the end iterator, and the writes below would land outside the vector.
  ASSERT_NE(sof, bytes.end());
  sof[5] = 2000 >> 8, sof[6] = 2000 & 0xFF, sof[7] = 3000 >> 8, sof[8] = 3000 & 0xFF;
  // For libjpeg this is only a warning, after which it fills in the remaining rows; the loader has
  // to turn it into an error.
  EXPECT_EQ(LoadError(WriteBytes("short.jpg", bytes)),
            "JPEG: Corrupt JPEG data: premature end of data segment");
}

// One writer per way into the image pack, each making a 16x8 image.
struct LimitCase {
  const char* name;
  // Makes its 16x8 source and loads it into bmp. It runs twice per test, so it must be repeatable
  // with the same path.
  std::function<void(const std::string& path, TKVBitmap& bmp)> load;
};

void LoadFile(const std::string& path, TKVBitmap& bmp) {
  TIOParams params;
  LoadImageFile(path, bmp, params);
}

// Has no rows; a user of it supplies the pixel bytes itself.
const DibSpec kDib16x8{.width = 16, .height = 8, .bitCount = 8, .rows = {}};

class LimitedFormats : public LargeImages, public testing::WithParamInterface<LimitCase> {};

// The limit is inclusive: 16 * 8 = 128 pixels pass at 128 and are refused at 127.
TEST_P(LimitedFormats, HoldTheSettableLimit) {
  TKVBitmap bmp;
  SetKVMaxImagePixels(16 * 8);
  GetParam().load(PathOf("image"), bmp);
  EXPECT_EQ(bmp.Width(), 16);
  EXPECT_EQ(bmp.Height(), 8);

  SetKVMaxImagePixels(16 * 8 - 1);
  try {
    GetParam().load(PathOf("image"), bmp);
    FAIL() << "no error";
  } catch (const EKVImageError& e) {
    EXPECT_STREQ(e.what(), "Image too large: 16x8");
  }
  // The refused load leaves the size from the first one.
  EXPECT_EQ(bmp.Width(), 16);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LimitedFormats,
    testing::Values(
        LimitCase{"Bitmap",
                  [](const std::string&, TKVBitmap& bmp) { bmp.Allocate(16, 8, kv24RGB, 0); }},
        LimitCase{"DibImport",
                  [](const std::string&, TKVBitmap& bmp) {
                    std::vector<uint8_t> dib = BuildDib(kDib16x8);
                    // Adds zeroed room for a palette of 256 four-byte entries and 128 pixel bytes,
                    // 1152 in all. Rows of 16 bytes are already a multiple of 4 and need no
                    // padding.
                    dib.resize(dib.size() + 256 * 4 + 16 * 8);
                    // A moveable block is only a handle; GlobalLock gives the address for the
                    // copy.
                    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, dib.size());
                    std::memcpy(GlobalLock(h), dib.data(), dib.size());
                    GlobalUnlock(h);
                    // Frees the block on every way out, including the exception ImportDIB throws
                    // in the second run.
                    struct Freer {
                      HGLOBAL h;
                      ~Freer() { GlobalFree(h); }
                    } freer{h};
                    ImportDIB(h, bmp);
                  }},
        LimitCase{"Bmp",
                  [](const std::string& path, TKVBitmap& bmp) {
                    DibSpec layout = kDib16x8;
                    layout.bitCount = 24;
                    // 16 pixels of 3 bytes make 48, again without padding.
                    layout.rows.assign(8, std::vector<uint8_t>(48, 9));
                    std::vector<uint8_t> bytes = BuildBmp(layout);
                    // The temporary stream closes the file here, before LoadFile opens it.
                    std::ofstream(path, std::ios::binary)
                        .write(reinterpret_cast<const char*>(bytes.data()),
                               std::streamsize(bytes.size()));
                    LoadFile(path, bmp);
                  }},
        LimitCase{"Tiff",
                  [](const std::string& path, TKVBitmap& bmp) {
                    // 128 bytes are 8 rows of 16 one-byte samples; the other fields keep their
                    // defaults.
                    WriteTiff(path, {.width = 16, .height = 8, .rows = std::vector<uint8_t>(128)});
                    LoadFile(path, bmp);
                  }},
        LimitCase{"Png",
                  [](const std::string& path, TKVBitmap& bmp) {
                    WritePng(path, {.width = 16, .height = 8, .rows = std::vector<uint8_t>(128)});
                    LoadFile(path, bmp);
                  }},
        LimitCase{"Jpeg",
                  [](const std::string& path, TKVBitmap& bmp) {
                    // The writer's size is fixed at 16x8, so none is passed.
                    WriteJpeg(path, true, 72, kvWhite);
                    LoadFile(path, bmp);
                  }}),
    [](const auto& p) { return p.param.name; });

}  // namespace
