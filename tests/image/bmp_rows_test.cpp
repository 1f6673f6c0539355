// BMP files are read a row at a time straight into the image: every layout
// gives the image the same DIB gives from memory, wherever its rows start,
// and a file that ends inside its rows is refused before the image changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "dib_builder.h"
#include "image/dib_import.h"
#include "image/image_error.h"
#include "image/image_file.h"
#include "image/io_params.h"
#include "win/memory.h"

namespace {

namespace fs = std::filesystem;

// Rows of pseudo-random bytes, as stored.
std::vector<std::vector<uint8_t>> Rows(const DibSpec& s) {
  std::vector<std::vector<uint8_t>> rows;
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  uint32_t state = 99;
  // Rounds a row's bits up to whole bytes without the padding, which BuildDib adds later. At 1
  // bit, 77 pixels need 10 bytes.
  const size_t bytes = (size_t(s.width) * s.bitCount + 7) / 8;
  for (int32_t r = 0; r < std::abs(s.height); ++r) {
    std::vector<uint8_t> row(bytes);
    for (uint8_t& b : row) {
      state = state * 1103515245u + 12345u;
      // The low bits of such a generator repeat after short periods, so the byte is taken from
      // higher up.
      b = static_cast<uint8_t>(state >> 16);
    }
    rows.push_back(row);
  }
  return rows;
}

TKVBitmap FromMemory(const std::vector<uint8_t>& dib) {
  // The block belongs to this pointer, so it is freed after the import and also when ImportDIB
  // throws.
  const std::unique_ptr<HGLOBAL__, decltype(&GlobalFree)> block(
      GlobalAlloc(GMEM_MOVEABLE, dib.size()), &GlobalFree);
  std::memcpy(GlobalLock(block.get()), dib.data(), dib.size());
  GlobalUnlock(block.get());
  TKVBitmap bitmap;
  ImportDIB(block.get(), bitmap);
  return bitmap;
}

void ExpectSameImage(const TKVBitmap& got, const TKVBitmap& want, const std::string& name) {
  // A failed ASSERT leaves only this function, not the calling test, so the name in the message
  // tells which layout it was. Format and size come first because the row comparison relies on
  // them.
  ASSERT_EQ(got.PixelFormat(), want.PixelFormat()) << name;
  ASSERT_EQ(got.Width(), want.Width()) << name;
  ASSERT_EQ(got.Height(), want.Height()) << name;
  // Only bytes that carry pixels are compared; the padding at the end of a row may differ between
  // the two ways of loading.
  const size_t bytes = (size_t(want.Width()) * want.BitsPerPixel() + 7) / 8;
  for (int32_t y = 0; y < want.Height(); ++y) {
    ASSERT_EQ(std::memcmp(got.Scanline(y), want.Scanline(y), bytes), 0) << name << ", row " << y;
  }
}

class BmpRows : public testing::Test {
 protected:
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory, which the destructor removes whole.
  BmpRows() : fDir(fs::temp_directory_path() / ("korvel_bmp_rows_" + std::to_string(getpid()))) {
    fs::create_directories(fDir);
  }
  ~BmpRows() override { fs::remove_all(fDir); }

  std::string Write(const std::vector<uint8_t>& bytes) const {
    const std::string path = (fDir / "image.bmp").string();
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before the path is handed to a reader.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  // Each call overwrites the same image.bmp, so the bitmap is returned by value and nothing refers
  // to the file afterwards.
  TKVBitmap Load(const std::vector<uint8_t>& bmp) const {
    TKVBitmap bitmap;
    TIOParams params;
    LoadImageFile(Write(bmp), bitmap, params);
    return bitmap;
  }

  fs::path fDir;
};

TEST_F(BmpRows, EveryLayoutReadsAsTheSameDibFromMemory) {
  struct Case {
    const char* name;
    DibSpec layout;
  } cases[] = {
      {"24 bits bottom-up", {.width = 97, .height = 61, .bitCount = 24}},
      {"24 bits top-down", {.width = 33, .height = -20, .bitCount = 24}},
      {"1 bit", {.width = 77, .height = 9, .bitCount = 1, .table = {0x000000, 0xFFFFFF}}},
      {"4-bit palette",
       {.width = 13,
        .height = 5,
        .bitCount = 4,
        .clrUsed = 3,
        .table = {0xFF0000, 0x00FF00, 0x0000FF}}},
      {"32-bit bit fields",
       {.width = 11,
        .height = 7,
        .bitCount = 32,
        .compression = 3,
        .table = {0x00FF0000, 0x0000FF00, 0x000000FF}}},
  };
  for (Case& c : cases) {
    // The rows depend on the width, depth and height of the layout, so they are made here. Random
    // 4-bit rows also hold indices beyond the three palette entries, which both ways of loading
    // must treat alike.
    c.layout.rows = Rows(c.layout);
    ExpectSameImage(Load(BuildBmp(c.layout)), FromMemory(BuildDib(c.layout)), c.name);
  }
}

TEST_F(BmpRows, RowsAreReadFromTheOffsetTheFileHeaderGives) {
  DibSpec layout{.width = 21, .height = 6, .bitCount = 24};
  layout.rows = Rows(layout);
  std::vector<uint8_t> bmp = BuildBmp(layout);
  // 100 bytes of something else between the header and the rows.
  const uint32_t offset = 14 + 40 + 100;
  bmp.insert(bmp.begin() + 14 + 40, 100, 0xEE);
  // Bytes 10 to 13 of the file header give the start of the rows, here 154. Without this change
  // the reader would take the inserted 0xEE bytes for pixels.
  std::memcpy(bmp.data() + 10, &offset, sizeof offset);
  ExpectSameImage(Load(bmp), FromMemory(BuildDib(layout)), "a gap before the rows");
}

TEST_F(BmpRows, AFileEndingInsideItsRowsLeavesTheImageAsItWas) {
  DibSpec layout{.width = 40, .height = 30, .bitCount = 24};
  layout.rows = Rows(layout);
  std::vector<uint8_t> bmp = BuildBmp(layout);
  // A row of 40 pixels is 120 bytes and needs no padding, so the missing byte belongs to a pixel
  // of the last stored row.
  bmp.resize(bmp.size() - 1);
  TKVBitmap bitmap;
  // A small image with a known fill, to show that neither the size nor the pixels change when the
  // load is refused.
  bitmap.Allocate(3, 2, kv8g, 7);
  TIOParams params;
  try {
    LoadImageFile(Write(bmp), bitmap, params);
    FAIL() << "a short file was taken";
  } catch (const EKVImageError& e) {
    EXPECT_STREQ(e.what(), "Invalid DIB: block too small for the pixel data");
  }
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Scanline(1)[2], 7);
}

}  // namespace
