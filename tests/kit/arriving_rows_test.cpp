// The image files written from rows as a scanner delivers them: top-down,
// once each, never kept. Each format holds every row in its place (a BMP's
// bands of rows turned over into its bottom-up order, the last band short),
// rows that stop leave the writer with its error, and a row asked for out of
// its order is a misuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "image_file_reader.h"
#include "sources/kit/image_files.h"
#include "sources/kit/page_image.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::test {
namespace {

using korvel::source::ArrivingRows;
using korvel::source::PageRows;
using korvel::source::PageShape;
using korvel::source::WriteImageFile;

// A sample no two nearby rows or columns share.
uint8_t Sample(int32_t x, int32_t y, int32_t channel) {
  return static_cast<uint8_t>(x * 7 + y * 13 + channel * 101);
}

struct Page {
  PageShape shape;
  int32_t rows = 0;
  Image expected;
};

Page ColourOrGrey(int32_t width, int32_t rows, int32_t samples) {
  Page page;
  page.shape = PageShape{width, uint32_t(width * samples), 8, samples,
                         uint16_t(samples == 3 ? twain::TWPT_RGB : twain::TWPT_GRAY)};
  page.rows = rows;
  page.expected = SizedImage(width, rows, 8 * samples);
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < width * samples; ++x) {
      page.expected.data[size_t(y) * page.shape.packedBytes + size_t(x)] =
          Sample(x / samples, y, x % samples);
    }
  }
  return page;
}

// The page's rows, handed out as they "arrive"; null after `stopAfter`.
class Arrival {
 public:
  Arrival(const Page& page, int32_t stopAfter) : fPage(page), fStopAfter(stopAfter) {}
  PageRows Rows() {
    return ArrivingRows(fPage.shape, fPage.rows, 300, 300, [this]() -> const uint8_t* {
      if (fGiven == fStopAfter) return nullptr;
      return fPage.expected.data.data() + size_t(fGiven++) * fPage.shape.packedBytes;
    });
  }
  int32_t Given() const { return fGiven; }

 private:
  const Page& fPage;
  int32_t fStopAfter;
  int32_t fGiven = 0;
};

struct Format {
  const char* name;
  uint16_t twff;
};

constexpr Format kLossless[] = {
    {"bmp", twain::TWFF_BMP}, {"tiff", twain::TWFF_TIFF}, {"png", twain::TWFF_PNG}};
constexpr Format kAll[] = {{"bmp", twain::TWFF_BMP},
                           {"tiff", twain::TWFF_TIFF},
                           {"png", twain::TWFF_PNG},
                           {"jpeg", twain::TWFF_JFIF}};

class ArrivingRowsTest : public ::testing::Test {
 protected:
  std::string PathOf(const char* format) const {
    return (fFolder / (std::string("page.") + format)).string();
  }
  void TearDown() override { std::filesystem::remove_all(fFolder); }

  std::filesystem::path fFolder = [] {
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("korvel-arriving-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    return folder;
  }();
};

TEST_F(ArrivingRowsTest, EachFormatHoldsEveryRowInItsPlace) {
  // Colour rows of 3000 bytes make a BMP of three bands, the last one short;
  // grey rows of 1001 bytes are padded to 1004 in a BMP.
  const Page pages[] = {ColourOrGrey(1000, 700, 3), ColourOrGrey(1001, 1200, 1)};
  for (const Page& page : pages) {
    for (const Format& format : kLossless) {
      Arrival arrival(page, page.rows);
      const std::string path = PathOf(format.name);
      ASSERT_EQ(WriteImageFile(arrival.Rows(), format.twff, path), std::nullopt) << format.name;
      EXPECT_EQ(arrival.Given(), page.rows) << format.name;
      EXPECT_EQ(FirstDifference(page.expected, ReadImageFile(path)), "")
          << format.name << ", " << page.shape.samples << " samples";
    }
  }
}

TEST_F(ArrivingRowsTest, RowsThatStopLeaveTheWriterWithItsError) {
  const Page page = ColourOrGrey(1000, 700, 3);
  for (const Format& format : kAll) {
    Arrival arrival(page, 400);
    const std::optional<std::string> error =
        WriteImageFile(arrival.Rows(), format.twff, PathOf(format.name));
    ASSERT_TRUE(error.has_value()) << format.name;
    EXPECT_NE(error->find("the rows stopped coming before"), std::string::npos) << *error;
    EXPECT_EQ(arrival.Given(), 400) << format.name;
  }
}

TEST_F(ArrivingRowsTest, ARowAskedForOutOfItsOrderIsAMisuse) {
  const Page page = ColourOrGrey(10, 5, 1);
  Arrival arrival(page, page.rows);
  const PageRows rows = arrival.Rows();
  std::vector<uint8_t> row(page.shape.packedBytes);
  rows.row(0, korvel::source::ChannelOrder::rgb, row.data());
  try {
    rows.row(2, korvel::source::ChannelOrder::rgb, row.data());
    FAIL() << "no misuse told";
  } catch (const std::logic_error& misuse) {
    EXPECT_STREQ(misuse.what(), "rows asked for out of their order");
  }
}

}  // namespace
}  // namespace korvel::test
