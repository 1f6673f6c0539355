// The page as a value: its row size per layout, copies with pixels of their
// own, moves that take the pixels, and refusals that name their reason.
#include <gtest/gtest.h>

#include "sdk_fixture.h"

namespace korvel::test {
namespace {

TEST(PageTest, RowBytesFollowTheLayout) {
  const std::vector<std::pair<PixelLayout, size_t>> cases{{PixelLayout::Lineart1, 2},
                                                          {PixelLayout::Gray8, 9},
                                                          {PixelLayout::Gray16, 18},
                                                          {PixelLayout::Rgb8, 27},
                                                          {PixelLayout::Rgb16, 54}};
  for (const auto& [layout, bytes] : cases) {
    const Page page(9, 2, layout, 100, 100);
    EXPECT_EQ(page.RowBytes(), bytes);
    EXPECT_EQ(page.Row(1).size(), bytes);
  }
}

TEST(PageTest, CopyHasPixelsOfItsOwnAndMoveTakesThem) {
  Page page(4, 2, PixelLayout::Gray8, 300, 150, 7);
  page.Row(1)[2] = 42;
  Page copy = page;
  copy.Row(1)[2] = 1;
  EXPECT_EQ(page.Row(1)[2], 42);
  const Page moved = std::move(page);
  EXPECT_EQ(moved.Row(1)[2], 42);
  EXPECT_EQ(moved.Number(), 7);
  EXPECT_EQ(moved.YResolution(), 150);
  EXPECT_EQ(page.Height(), 0);  // the moved-from page is empty
  EXPECT_THROW(page.Row(0), std::out_of_range);
}

TEST(PageTest, BadSizesAndRowsAreRefused) {
  EXPECT_THROW(Page(-1, 2, PixelLayout::Gray8, 100, 100), std::invalid_argument);
  EXPECT_THROW(Page(1, 2, PixelLayout::Gray8, 0, 100), std::invalid_argument);
  EXPECT_THROW(Page(1, 2, PixelLayout::Gray8, 100, 100, 1, nullptr), std::invalid_argument);
  const Page page(3, 3, PixelLayout::Rgb8, 100, 100);
  EXPECT_THROW(page.Row(3), std::out_of_range);
  EXPECT_THROW(page.Row(-1), std::out_of_range);
}

}  // namespace
}  // namespace korvel::test
