/*
 * Checks the two name-matching functions on plain lists of strings, with no scanner involved. Each
 * row of the table runs as a test of its own and expects an index into the list, or -1. The
 * default lookup differs when nothing fits: a list that is not empty then gives 0, and only an
 * empty list gives -1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "twain/source_list/source_selection.h"

namespace {

using korvel::twain_names::MatchDefaultSource;
using korvel::twain_names::MatchSourceName;

struct MatchCase {
  // Used as the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<std::string> names;
  std::string search;
  int32_t expected;
};

class SourceNameMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(SourceNameMatch, FindsExactThenLongestBeginning) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(MatchSourceName(c.names, c.search), c.expected) << '"' << c.search << '"';
}

// The longer name stands first. For "alpha scan" both names share 10 characters, so only an exact
// match can give 1; a tie would give 0.
const std::vector<std::string> kAlpha = {"Alpha Scan 220", "Alpha Scan"};

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceNameMatch,
    ::testing::Values(
        MatchCase{"ExactPassBeatsTheEarlierPrefix", kAlpha, "alpha scan", 1},
        MatchCase{"LongestCommonBeginning", kAlpha, "ALPHA SCAN 220 PLUS", 0},  // 14 characters
        MatchCase{"TieKeepsTheEarlierRecord", kAlpha, "Alpha", 0},
        MatchCase{"NothingInCommon", kAlpha, "Beta", -1},
        MatchCase{"EmptySearchNeverMatches", kAlpha, "", -1},
        MatchCase{"RecordNameIsTrimmed", {"  Gamma Pro \t"}, "gamma pro", 0},
        MatchCase{"SearchIsNotTrimmed", {"Gamma Pro", "Gamma Pro  "}, "Gamma Pro  ", 0},
        MatchCase{"LeadingBlankMatchesNothing", {"Gamma", "Gamma Pro"}, " Gamma", -1},
        MatchCase{"EmptyNameNeverMatches", {"", "Delta"}, "D", 1},
        MatchCase{"OnlyAToZChangeCase", {"caf\xe9"}, "CAF\xc9", -1},
        MatchCase{"NoRecords", {}, "Alpha", -1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DefaultSourceMatch, FindsFirstNameBeginningLikeTheDefault) {
  EXPECT_EQ(MatchDefaultSource({}, "Alpha"), -1);
  EXPECT_EQ(MatchDefaultSource(kAlpha, ""), 0);
  EXPECT_EQ(MatchDefaultSource(kAlpha, "alpha scan"), 0);
  EXPECT_EQ(MatchDefaultSource({"Beta", "Alpha Scan"}, "ALPHA"), 1);
  EXPECT_EQ(MatchDefaultSource({"Beta", "Gamma"}, "Alpha"), 0);
  // "Alp" is shorter than the default and so cannot begin with it.
  EXPECT_EQ(MatchDefaultSource({"Alp", "Alpha"}, "Alpha"), 1);
}

}  // namespace
