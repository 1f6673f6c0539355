// What korvel-scan says about itself: --help names each option, the manual
// page documents each of them, --version gives the library's version.
#include <regex>
#include <set>

#include "scan_command_fixture.h"

namespace korvel::test {
namespace {

std::set<std::string> LongOptions(const std::string& text) {
  std::set<std::string> names;
  const std::regex option("--[a-z][a-z-]*[a-z]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it)
    names.insert(it->str());
  return names;
}

// The page's source with its escaped hyphens and apostrophes as the reader
// sees them.
std::string ManualPage() {
  std::string text = ReadFile(KORVEL_SCAN_MANUAL_PAGE);
  for (size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
    text.erase(at, 1);
  for (size_t at = text.find("\\(aq"); at != std::string::npos; at = text.find("\\(aq", at))
    text.replace(at, 4, "'");
  return text;
}

TEST_F(ScanCommandTest, TheManualPageDocumentsEveryOptionOfTheHelp) {
  const Ran ran = Scan({"--help"});
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  const std::set<std::string> helped = LongOptions(ran.out);
  const std::set<std::string> documented = LongOptions(ManualPage());
  for (const char* option :
       {"--list-devices", "--device-name", "--mode", "--depth", "--resolution", "--source",
        "--accept-nearest", "--format", "--output-file", "--batch", "--batch-count",
        "--batch-start", "--progress", "--verbose", "--show-ui", "--help", "--version"})
    EXPECT_TRUE(helped.contains(option)) << option;
  for (const std::string& option : helped) EXPECT_TRUE(documented.contains(option)) << option;
}

// A source named as the page's placeholders is listed in the very words of the page.
TEST_F(ScanCommandTest, TheManualPageShowsTheListingLineAsItIsPrinted) {
  fEnv.AddProfile("placeholders.profile",
                  "product_name = NAME\nmanufacturer = MANUFACTURER\nproduct_family = FAMILY\n");
  const Ran ran = Scan({"-L"});
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  ASSERT_FALSE(ran.out.empty());
  const std::string line = ran.out.substr(0, ran.out.size() - 1);
  EXPECT_NE(ManualPage().find(line), std::string::npos) << line;
}

TEST_F(ScanCommandTest, VersionIsTheLibrarysAndNeedsNoSource) {
  const Ran ran = Scan({"-V"});
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  EXPECT_TRUE(std::regex_match(ran.out, std::regex("korvel-scan \\(Korvel Acquire\\) "
                                                   "[0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << ran.out;
}

}  // namespace
}  // namespace korvel::test
