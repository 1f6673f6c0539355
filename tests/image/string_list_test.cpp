/*
 * Checks the string list: indexing, range errors, sorting, conversion to and from text, and nested
 * updates.
 */
#include "image/string_list.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"

namespace {

TEST(StringList, AddsAndIndexes) {
  TStringList list;
  EXPECT_EQ(list.Add("b"), 0);
  EXPECT_EQ(list.Add("a"), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Strings(1), "a");
  list.SetStrings(1, "c");
  EXPECT_EQ(list.Strings(1), "c");
  // The search ignores case.
  EXPECT_EQ(list.IndexOf("C"), 1);
  EXPECT_EQ(list.IndexOf("x"), -1);
  list.Delete(0);
  // Deleting moves the later strings down by one.
  EXPECT_EQ(list.Strings(0), "c");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexOutsideRaises) {
  TStringList list;
  list.Add("a");
  EXPECT_THROW(list.Strings(1), EListError);
  EXPECT_THROW(list.Strings(-1), EListError);
  EXPECT_THROW(list.Delete(1), EListError);
  EXPECT_THROW(list.SetStrings(2, "x"), EListError);
}

TEST(StringList, SortsWithoutCaseKeepingEqualsInOrder) {
  TStringList list;
  for (const char* s : {"Scanner b", "alpha", "scanner B", "Alpha", "beta"}) list.Add(s);
  list.Sort();
  EXPECT_EQ(list.Text(), "alpha\nAlpha\nbeta\nScanner b\nscanner B\n");
  list.SetSorted(true);
  // An equal string goes in after those already there: "beta" is at 2, so "BETA" lands at 3.
  EXPECT_EQ(list.Add("BETA"), 3);
  EXPECT_EQ(list.Add("a"), 0);
}

TEST(StringList, TextRoundTrip) {
  TStringList list;
  list.SetText("one\r\ntwo\n\nthree");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Strings(2), "");
  // Both kinds of line end come back as a single newline, the empty line survives, and the last
  // line gains an end too.
  EXPECT_EQ(list.Text(), "one\ntwo\n\nthree\n");
}

TEST(StringList, BatchUpdatesNest) {
  TStringList list;
  list.BeginUpdate();
  list.BeginUpdate();
  list.EndUpdate();
  EXPECT_EQ(list.UpdateCount(), 1);
  list.EndUpdate();
  // One call more than was begun; the count stays at 0.
  list.EndUpdate();
  EXPECT_EQ(list.UpdateCount(), 0);
}

}  // namespace
