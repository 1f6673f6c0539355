/*
 * Checks that _controlfp changes the exception masks of the x87 unit and the SSE unit together, by
 * reading both control registers back and by really dividing by zero. A set mask bit suppresses an
 * exception, a cleared bit lets it trap. The fixture notes the control word before a test and
 * writes its mask bits back afterwards, so a test may end with exceptions unmasked.
 */
#include "win/fpu.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <csignal>

namespace {

// The same exception has a different place in each unit: bit 2 of the x87 control word, bit 9 of
// MXCSR.
constexpr uint16_t kX87ZeroDivide = 0x0004;
constexpr uint32_t kSseZeroDivide = 0x0200;

// Restores the control word the test found.
class Fpu : public ::testing::Test {
 protected:
  // A mask of zero selects no bits, so this call only reads the control word.
  void SetUp() override { saved_ = _controlfp(0, 0); }
  void TearDown() override { _controlfp(saved_, _MCW_EM); }
  unsigned int saved_ = 0;
};

std::fenv_t environment() {
  std::fenv_t env{};
  std::fegetenv(&env);
  return env;
}

// Volatile both ways, so that the division really runs.
double divide(double a, double b) {
  volatile double divisor = b;
  volatile double quotient = a / divisor;
  return quotient;
}

TEST_F(Fpu, ProcessStartsWithEveryExceptionMasked) { EXPECT_EQ(saved_ & _MCW_EM, _MCW_EM); }

TEST_F(Fpu, MaskIsReallyChangedInBothUnitsAndReallyRestored) {
  const unsigned int after = _controlfp(0, _EM_ZERODIVIDE);
  EXPECT_EQ(after & _EM_ZERODIVIDE, 0u);
  EXPECT_EQ(after & _EM_OVERFLOW, _EM_OVERFLOW);
  std::fenv_t env = environment();
  EXPECT_EQ(env.__control_word & kX87ZeroDivide, 0);
  EXPECT_EQ(env.__mxcsr & kSseZeroDivide, 0u);

  EXPECT_EQ(_controlfp(saved_, _MCW_EM), saved_);
  env = environment();
  EXPECT_EQ(env.__control_word & kX87ZeroDivide, kX87ZeroDivide);
  EXPECT_EQ(env.__mxcsr & kSseZeroDivide, kSseZeroDivide);
}

TEST_F(Fpu, BitsOutsideTheMaskStayAsTheyAre) {
  _controlfp(0, _EM_INVALID | _EM_OVERFLOW);
  // Selects the overflow bit alone, so the invalid-operation bit cleared by the call before must
  // still be clear.
  const unsigned int after = _controlfp(0, _EM_OVERFLOW);
  EXPECT_EQ(after & _EM_INVALID, 0u);
  EXPECT_EQ(after & (_EM_ZERODIVIDE | _EM_UNDERFLOW | _EM_INEXACT | _EM_DENORMAL),
            static_cast<unsigned int>(_EM_ZERODIVIDE | _EM_UNDERFLOW | _EM_INEXACT | _EM_DENORMAL));
}

using FpuDeathTest = Fpu;

// The processor raises the exception once it is unmasked; the division runs
// in a child process.
TEST_F(FpuDeathTest, UnmaskedDivisionByZeroTraps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        _controlfp(0, _EM_ZERODIVIDE);
        divide(1.0, 0.0);
      },
      ::testing::KilledBySignal(SIGFPE), "");
}

TEST_F(Fpu, MaskedDivisionByZeroGivesInfinity) {
  _controlfp(0, _EM_ZERODIVIDE);
  // Without masking again, the division below would raise SIGFPE instead of giving infinity.
  _controlfp(_MCW_EM, _MCW_EM);
  EXPECT_TRUE(std::isinf(divide(1.0, 0.0)));
}

}  // namespace
