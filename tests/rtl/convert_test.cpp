/*
 * Checks the conversions between numbers and text, plus trimming and upper-casing. The fixture
 * fixes the decimal separator at '.' before each test and resets it afterwards, because the
 * conversions read it as shared state. Malformed text must raise EConvertError with the offending
 * text quoted in the message.
 */
#include "rtl/convert.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"

namespace {

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override { rtl::SetDecimalSeparator('.'); }
  void TearDown() override { rtl::SetDecimalSeparator(0); }
};

TEST_F(ConvertTest, FloatToTextUsesFifteenSignificantDigits) {
  const struct {
    long double value;
    const char* text;
  } cases[] = {
      {100.0L / 72 * 2.54L, "3.52777777777778"},
      {250.0L / 100 * 2.54L, "6.35"},
      {0.0L, "0"},
      {-1.5L, "-1.5"},
      {1e20L, "1E20"},
      {0.00001L, "1E-5"},
      {300.0L, "300"},
  };
  // Fifteen digits count from the first significant one: 3.52777... keeps one before the point and
  // fourteen after, the last rounded up to 8.
  for (const auto& c : cases) EXPECT_EQ(rtl::FloatToStr(c.value), c.text);
}

TEST_F(ConvertTest, FloatTextFollowsTheDecimalSeparator) {
  rtl::SetDecimalSeparator(',');
  EXPECT_EQ(rtl::FloatToStr(6.35L), "6,35");
  EXPECT_DOUBLE_EQ(static_cast<double>(rtl::StrToFloat("1,27")), 1.27);
  EXPECT_THROW(rtl::StrToFloat("1.27"), EConvertError);
}

TEST_F(ConvertTest, TextToFloatIsStrict) {
  for (const char* bad : {"", "abc", "1.2.3", "1e", ".", "12a", "--1"}) {
    try {
      rtl::StrToFloat(bad);
      // Reached only when the conversion accepted the text without throwing.
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid floating point value");
    }
  }
  EXPECT_DOUBLE_EQ(static_cast<double>(rtl::StrToFloat(" 2.54 ")), 2.54);
  EXPECT_DOUBLE_EQ(static_cast<double>(rtl::StrToFloat("-1e2")), -100.0);
}

TEST_F(ConvertTest, TextToIntegerIsStrictAndInRange) {
  EXPECT_EQ(rtl::StrToInt("72"), 72);
  EXPECT_EQ(rtl::StrToInt("-2147483648"), INT32_MIN);
  // 2147483648 is one more than the largest 32-bit integer, so it must be refused, not wrapped.
  for (const char* bad : {"abc", "", "7.5", "2147483648", "1 2"}) {
    try {
      rtl::StrToInt(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid integer value");
    }
  }
}

TEST_F(ConvertTest, TrimAndUpperCaseTouchOnlyTheirCharacters) {
  EXPECT_EQ(rtl::Trim("\t Alpha Scan \x01"), "Alpha Scan");
  // The byte \xe9 lies outside ASCII and must pass through unchanged.
  EXPECT_EQ(rtl::UpperCase("alpha \xe9z"), "ALPHA \xe9Z");
}

}  // namespace
