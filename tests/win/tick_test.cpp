/*
 * Sets the tick counter to chosen values and checks that unsigned differences give the elapsed
 * time, even across the wrap.
 */
#include "win/tick.h"

#include <gtest/gtest.h>

#include "win/message.h"

namespace {

TEST(TickCount, DifferenceSurvivesTheWrap) {
  // 256 ms before the wrap, so a sleep of 300 ms passes it: a later reading of 44 minus this start
  // gives 300 modulo 2^32.
  KorvelSetTickCount(0xFFFFFF00u);
  const DWORD start = GetTickCount();
  EXPECT_GE(start, 0xFFFFFF00u);
  Sleep(300);
  const DWORD now = GetTickCount();
  EXPECT_LT(now, start);  // wrapped past 2^32
  const DWORD elapsed = now - start;
  EXPECT_GE(elapsed, 300u);
  EXPECT_LT(elapsed, 60000u);
}

TEST(TickCount, CountsOnFromTheValueSet) {
  KorvelSetTickCount(1000);
  const DWORD first = GetTickCount();
  EXPECT_GE(first, 1000u);
  EXPECT_LT(first, 1000u + 60000u);
  Sleep(20);
  EXPECT_GE(GetTickCount() - first, 20u);
}

}  // namespace
