/*
 * Checks that a resolution below 2 reads back as the default, 300 at first and 150 once that is
 * changed.
 */
#include "image/io_params.h"

#include <gtest/gtest.h>

namespace {

TEST(IOParamsTest, ResolutionBelowTwoBecomesTheDefault) {
  TIOParams params;
  EXPECT_EQ(params.DpiX(), 300);
  const struct {
    int32_t set;
    int32_t read;
  } cases[] = {{1, 300}, {0, 300}, {-5, 300}, {2, 2}, {72, 72}};
  for (const auto& c : cases) {
    params.SetDpiX(c.set);
    params.SetDpiY(c.set);
    EXPECT_EQ(params.DpiX(), c.read) << c.set;
    EXPECT_EQ(params.DpiY(), c.read) << c.set;
  }
  SetDefaultDpi(150);
  params.SetDpiX(0);
  EXPECT_EQ(params.DpiX(), 150);
  // The default outlives params, so later tests need it back.
  SetDefaultDpi(300);
}

}  // namespace
