/*
 * Checks the typed value lists: their items, range, current value, change flags and text form.
 * Most tests fill a fresh list through its setters and read it back; the change and text rules are
 * tables whose lambdas each receive a new list, so cases cannot affect one another. State outside
 * a list is the decimal separator and the process locale, and the tests that touch either put it
 * back, since both would otherwise carry over into later tests.
 */
#include "image/value_lists.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

#include "rtl/convert.h"

namespace {

TEST(ValueLists, ClearForgetsEverything) {
  TKVIntegerList list;
  list.Add(4);
  list.SetRangeMin(1);
  list.SetCurrentValue(4);
  // Add, SetRangeMin and SetCurrentValue ran just before, so Clear has flags to drop as well as
  // content. It must leave Changed empty, not mark the emptied items as a change.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.RangeMin(), 0);
  EXPECT_EQ(list.CurrentValue(), 0);
  EXPECT_TRUE(list.Changed().Empty());
  EXPECT_EQ(list.AsString(), "");
}

// One row of the change table. The name becomes part of the test's name, so it has to be unique
// and made of letters and digits; expected is the complete set of flags, so an extra flag fails
// the case as surely as a missing one.
struct ChangeCase {
  const char* name;
  std::function<void(TKVIntegerList&)> change;
  TKVListChanges expected;
};

class ValueListChanges : public testing::TestWithParam<ChangeCase> {};

TEST_P(ValueListChanges, AddsOnlyItsFlag) {
  TKVIntegerList list;
  // Two items make 0 and 1 the valid indexes and 2 the first one outside, and the current value 7
  // is what the SameCurrent case writes again. The cases below depend on these numbers.
  list.SetCount(2);
  list.SetCurrentValue(7);
  // The preparation above raised flags of its own. Without this reset they would mix with those of
  // the change under test.
  list.SetChanged({});
  GetParam().change(list);
  EXPECT_EQ(list.Changed(), GetParam().expected);
}

// Writing outside the list is ignored and raises nothing: with two items, SetItems(2, 3) neither
// grows the list nor flags it. A current value counts as a change only when it differs, but the
// range setters raise kvlRange even for a 0 written to a range that was never set.
INSTANTIATE_TEST_SUITE_P(
    Rules, ValueListChanges,
    testing::Values(ChangeCase{"SetCount", [](auto& l) { l.SetCount(5); }, {kvlItems}},
                    ChangeCase{"ItemInside", [](auto& l) { l.SetItems(1, 3); }, {kvlItems}},
                    ChangeCase{"ItemAtCount", [](auto& l) { l.SetItems(2, 3); }, {}},
                    ChangeCase{"ItemNegative", [](auto& l) { l.SetItems(-1, 3); }, {}},
                    ChangeCase{"Add", [](auto& l) { l.Add(9); }, {kvlItems}},
                    ChangeCase{
                        "NewCurrent", [](auto& l) { l.SetCurrentValue(8); }, {kvlCurrentValue}},
                    ChangeCase{"SameCurrent", [](auto& l) { l.SetCurrentValue(7); }, {}},
                    ChangeCase{"RangeMin", [](auto& l) { l.SetRangeMin(0); }, {kvlRange}},
                    ChangeCase{"RangeMax", [](auto& l) { l.SetRangeMax(0); }, {kvlRange}},
                    ChangeCase{"RangeStep", [](auto& l) { l.SetRangeStep(1); }, {kvlRange}}),
    [](const auto& p) { return p.param.name; });

TEST(ValueLists, ItemsOutsideTheListReadAsZero) {
  TKVDoubleList list;
  list.Add(1.5);
  // Growing keeps item 0 and fills the new places with zero. Items(2) is therefore a real item and
  // Items(3) lies past the end, yet both read 0.0; only Count tells them apart.
  list.SetCount(3);
  EXPECT_EQ(list.Items(0), 1.5);
  EXPECT_EQ(list.Items(2), 0.0);
  EXPECT_EQ(list.Items(3), 0.0);
  EXPECT_EQ(list.Items(-1), 0.0);
  // A negative count is taken as zero and empties the list.
  list.SetCount(-4);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ValueLists, CurrentValueHandlers) {
  TKVIntegerList list;
  int writes = 0;
  // The handler writes to the list that is being read. CurrentValue has to return what the handler
  // left there, so the value must be fetched after the call, not before.
  list.SetOnCurrentValueRead([&] { list.SetCurrentValue(42); });
  list.SetOnCurrentValueWrite([&] { ++writes; });
  EXPECT_EQ(list.CurrentValue(), 42);  // the read handler runs first
  EXPECT_EQ(writes, 1);
  // 42 is already the current value, so the write handler stays silent and the counter remains at
  // the 1 caused by the read above.
  list.SetCurrentValue(42);
  EXPECT_EQ(writes, 1);
}

TEST(ValueLists, IndexOfComparesBits) {
  TKVDoubleList list;
  list.Add(0.0);
  list.Add(std::numeric_limits<double>::quiet_NaN());
  list.Add(-0.0);
  // With == the search would stop at index 0, because 0.0 == -0.0; the sign bit is what leads it
  // to index 2.
  EXPECT_EQ(list.IndexOf(-0.0), 2);
  // NaN equals nothing under ==, which would give -1. The stored and the sought NaN have the same
  // bits, so index 1 is found.
  EXPECT_EQ(list.IndexOf(std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(list.IndexOf(1.0), -1);
}

TEST(ValueLists, AssignCopiesContentNotHandlers) {
  TKVIntegerList source, copy;
  source.Add(1);
  source.Add(2);
  source.SetRangeMin(1);
  source.SetRangeMax(9);
  source.SetRangeStep(2);
  source.SetCurrentValue(2);
  // Replaces the flags gathered by the setters above with kvlRange alone. The comparison after
  // Assign then shows that the source's flags were copied, not raised anew by the copying.
  source.SetChanged({kvlRange});
  int writes = 0;
  copy.SetOnCurrentValueWrite([&] { ++writes; });
  // The current value changes from unset to 2 here without a call to the copy's write handler. The
  // handler stays installed, though: the later change to 5 brings the counter to 1.
  copy.Assign(source);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Items(1), 2);
  EXPECT_EQ(copy.RangeMax(), 9);
  EXPECT_EQ(copy.RangeStep(), 2);
  EXPECT_EQ(copy.CurrentValue(), 2);
  EXPECT_EQ(copy.Changed(), TKVListChanges{kvlRange});
  EXPECT_EQ(writes, 0);
  copy.SetCurrentValue(5);
  EXPECT_EQ(writes, 1);
}

struct TextCase {
  const char* name;
  std::function<void(TKVIntegerList&)> fill;
  const char* expected;
};

class IntegerListText : public testing::TestWithParam<TextCase> {};

TEST_P(IntegerListText, ReadsAsExpected) {
  TKVIntegerList list;
  GetParam().fill(list);
  EXPECT_EQ(list.AsString(), GetParam().expected);
}

// The current value comes first, with the range or the items in brackets after it; without a
// current value they stand alone, unbracketed. A range takes the place of the items, and its step
// is written only when it is not 1. A current value explicitly set to 0 gives "0", whereas an
// untouched list gives an empty text.
INSTANTIATE_TEST_SUITE_P(Forms, IntegerListText,
                         testing::Values(TextCase{"Empty", [](auto&) {}, ""},
                                         TextCase{"ItemsOnly",
                                                  [](auto& l) {
                                                    l.Add(1);
                                                    l.Add(2);
                                                    l.Add(3);
                                                  },
                                                  "1, 2, 3"},
                                         TextCase{"CurrentAndItems",
                                                  [](auto& l) {
                                                    l.Add(1);
                                                    l.Add(2);
                                                    l.SetCurrentValue(2);
                                                  },
                                                  "2 (1, 2)"},
                                         TextCase{"OneItemAndCurrent",
                                                  [](auto& l) {
                                                    // A single item equal to the current value is not
                                                    // repeated, so the text is "5" and not "5 (5)".
                                                    l.Add(5);
                                                    l.SetCurrentValue(5);
                                                  },
                                                  "5"},
                                         TextCase{"OneItemOnly", [](auto& l) { l.Add(7); }, "7"},
                                         TextCase{"CurrentZero",
                                                  [](auto& l) { l.SetCurrentValue(0); }, "0"},
                                         TextCase{"RangeStepOne",
                                                  [](auto& l) {
                                                    l.SetRangeMin(50);
                                                    l.SetRangeMax(600);
                                                    l.SetRangeStep(1);
                                                    l.SetCurrentValue(300);
                                                  },
                                                  "300 (50 - 600)"},
                                         TextCase{"RangeWithStep",
                                                  [](auto& l) {
                                                    l.SetRangeMin(-50);
                                                    l.SetRangeMax(600);
                                                    l.SetRangeStep(10);
                                                    l.SetCurrentValue(300);
                                                  },
                                                  "300 (-50 - 600, Step: 10)"},
                                         TextCase{"RangeOverItems",
                                                  [](auto& l) {
                                                    l.Add(1);
                                                    l.Add(2);
                                                    l.SetRangeMin(1);
                                                    l.SetRangeMax(2);
                                                    l.SetRangeStep(1);
                                                  },
                                                  "1 - 2"}),
                         [](const auto& p) { return p.param.name; });

class DoubleListText : public testing::Test {
 protected:
  // The separator belongs to the process, not to the list, so one left at ',' would change the
  // number texts of tests that run later.
  void TearDown() override { rtl::SetDecimalSeparator(0); }
};

TEST_F(DoubleListText, TwoDecimalsAtMostWithTheUsersSeparator) {
  rtl::SetDecimalSeparator('.');
  TKVDoubleList list;
  list.Add(75);
  list.Add(150.5);
  // Rounds to 300.00, and the trailing zeros go with the separator. The next value, -0.001, rounds
  // to zero and must also lose its sign, giving "0" and not "-0".
  list.Add(299.996);
  list.Add(-0.001);
  EXPECT_EQ(list.AsString(), "75, 150.5, 300, 0");
  rtl::SetDecimalSeparator(',');
  list.Clear();
  list.SetRangeMin(0.25);
  list.SetRangeMax(2);
  list.SetRangeStep(0.2);
  list.SetCurrentValue(1.5);
  // Only the decimal point follows the setting; the comma before Step is fixed text and stays the
  // same.
  EXPECT_EQ(list.AsString(), "1,5 (0,25 - 2, Step: 0,2)");
}

// The application's toolkit switches the process to the user's locale; the
// text form must still come out with the separator chosen above.
TEST_F(DoubleListText, DoesNotDependOnTheProcessLocale) {
  // A null argument only asks for the current locale. The name is copied into a string because
  // later setlocale calls may overwrite the buffer it points to.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    // setlocale returns null for a locale that is not installed and then changes nothing. The
    // separator is checked as well, since the test proves something only under a decimal comma.
    comma = std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',';
    if (comma) break;
  }
  if (!comma) {
    std::setlocale(LC_NUMERIC, saved.c_str());
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  rtl::SetDecimalSeparator('.');
  TKVDoubleList list;
  list.Add(1.5);
  list.Add(300);
  std::string text = list.AsString();
  // The text was made while the comma locale was active; the locale goes back before the result is
  // checked.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "1.5, 300");
}

}  // namespace
