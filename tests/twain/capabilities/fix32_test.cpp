/*
 * Checks the conversion between double and TWAIN's FIX32, a signed 16-bit Whole plus an unsigned
 * Frac in 65536ths, and the packing of such a record into a 32-bit container item. Negative
 * numbers take the next lower Whole and a positive Frac.
 */
#include "twain/capabilities/fix32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct ToCase {
  const char* name;
  double value;
  int16_t whole;
  uint16_t frac;
};

class DoubleToFix32 : public ::testing::TestWithParam<ToCase> {};

TEST_P(DoubleToFix32, GivesNearestWrappedValue) {
  const ToCase c = GetParam();
  const twain::TW_FIX32 f = DoubleToFIX32(c.value);
  EXPECT_EQ(f.Whole, c.whole) << c.value;
  EXPECT_EQ(f.Frac, c.frac) << c.value;
}

// -0.1 is -6554 in 65536ths after rounding, which is -1 * 65536 + 58982. 40000 wraps to 40000 -
// 65536 = -25536. NaN, infinities and huge values give zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleToFix32,
    ::testing::Values(ToCase{"MinusOneAndAHalf", -1.5, -2, 0x8000}, ToCase{"Whole", 300, 300, 0},
                      ToCase{"OneTenth", 0.1, 0, 6554},
                      ToCase{"WrapsAboveTheWholeRange", 40000, -25536, 0}, ToCase{"Zero", 0, 0, 0},
                      ToCase{"MinusOneTenth", -0.1, -1, 58982},
                      ToCase{"NaN", std::numeric_limits<double>::quiet_NaN(), 0, 0},
                      ToCase{"Infinity", std::numeric_limits<double>::infinity(), 0, 0},
                      ToCase{"MinusInfinity", -std::numeric_limits<double>::infinity(), 0, 0},
                      ToCase{"Huge", 1e300, 0, 0}, ToCase{"MinusHuge", -1e300, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DoubleFromFix32, AddsFractionToSignedWhole) {
  EXPECT_DOUBLE_EQ(DoubleFromFIX32({-2, 0x8000}), -1.5);
  EXPECT_DOUBLE_EQ(DoubleFromFIX32({300, 0}), 300.0);
  EXPECT_NEAR(DoubleFromFIX32({0, 6554}), 0.1, 1.0 / 65536);
}

// A negative Whole would expose sign extension spilling into Frac.
TEST(Fix32Item, KeepsTheRecordBytesInTheContainerField) {
  const twain::TW_FIX32 f{-2, 0x8000};
  const twain::TW_FIX32 back = korvel::fix32::FromItem(korvel::fix32::ToItem(f));
  EXPECT_EQ(back.Whole, -2);
  EXPECT_EQ(back.Frac, 0x8000);
  // Whole lies in the first two bytes of the field, as in the packed record.
  EXPECT_EQ(korvel::fix32::ToItem({300, 0}), 300u);
}

}  // namespace
