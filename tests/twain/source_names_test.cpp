#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "twain/source_selection.h"

namespace {

using korvel::twain_names::MatchDefaultSource;
using korvel::twain_names::MatchSourceName;

struct MatchCase {
  std::vector<std::string> names;
  std::string search;
  int32_t expected;
};

class SourceNameMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(SourceNameMatch, FindsExactThenLongestBeginning) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(MatchSourceName(c.names, c.search), c.expected) << '"' << c.search << '"';
}

const std::vector<std::string> kAlpha = {"Alpha Scan 220", "Alpha Scan"};

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceNameMatch,
    ::testing::Values(
        MatchCase{kAlpha, "alpha scan", 1},             // exact pass beats the earlier prefix
        MatchCase{kAlpha, "ALPHA SCAN 220 PLUS", 0},    // 14 common characters
        MatchCase{kAlpha, "Alpha", 0},                  // tie: the earlier record stays
        MatchCase{kAlpha, "Beta", -1},                  // nothing in common
        MatchCase{kAlpha, "", -1},                      // an empty search never matches
        MatchCase{{"  Gamma Pro \t"}, "gamma pro", 0},  // the record's name is trimmed
        MatchCase{{"Gamma Pro", "Gamma Pro  "}, "Gamma Pro  ", 0},  // the search is not
        MatchCase{{"Gamma", "Gamma Pro"}, " Gamma", -1},  // a leading blank matches nothing
        MatchCase{{"", "Delta"}, "D", 1},                 // an empty name never matches
        MatchCase{{"caf\xe9"}, "CAF\xc9", -1},            // only a to z change case
        MatchCase{{}, "Alpha", -1}));

TEST(DefaultSourceMatch, FindsFirstNameBeginningLikeTheDefault) {
  EXPECT_EQ(MatchDefaultSource({}, "Alpha"), -1);
  EXPECT_EQ(MatchDefaultSource(kAlpha, ""), 0);
  EXPECT_EQ(MatchDefaultSource(kAlpha, "alpha scan"), 0);
  EXPECT_EQ(MatchDefaultSource({"Beta", "Alpha Scan"}, "ALPHA"), 1);
  EXPECT_EQ(MatchDefaultSource({"Beta", "Gamma"}, "Alpha"), 0);
  EXPECT_EQ(MatchDefaultSource({"Alp", "Alpha"}, "Alpha"), 1);
}

}  // namespace
