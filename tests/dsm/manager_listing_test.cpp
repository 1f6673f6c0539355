// Finding the source libraries and listing their sources.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "manager_fixture.h"

namespace korvel::test {
namespace {

using namespace twain;

// Checks which sources the manager finds in its folders, in what order, and what it does with
// files it cannot use. The tests put libraries or damaged files in place, load the manager, open
// it with fApp and walk through GETFIRST and GETNEXT. There is no shared SetUp, because the
// folder's content differs from test to test and mostly has to be ready before loading. Why a file
// was left out shows only in the manager's log, which LogMentions searches.
class ManagerListingTest : public ManagerTest {
 protected:
  // Fetches the log lines anew on each call and looks for the text within single lines, so a text
  // running over a line break is not found.
  bool LogMentions(const std::string& text) const {
    const std::vector<std::string> lines = fEnv.ManagerLogLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }
  TW_IDENTITY fApp = ApplicationIdentity("Listing Test");
};

TEST_F(ManagerListingTest, WithoutSourcesTheListIsEmptyAndThereIsNoDefault) {
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  // The marker name shows that neither the empty list nor the failures below write to the record.
  TW_IDENTITY record = NamedSource("untouched");
  EXPECT_EQ(Identity(fApp, MSG_GETFIRST, record), TWRC_ENDOFLIST);
  EXPECT_STREQ(record.ProductName, "untouched");
  // Reaching the end of the list is no failure and sets no condition code.
  EXPECT_EQ(ManagerCondition(fApp), TWCC_SUCCESS);

  EXPECT_EQ(Identity(fApp, MSG_GETDEFAULT, record), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_NODS);
  // With no source to offer, the selection fails with TWCC_NODS and does not report a
  // cancellation.
  EXPECT_EQ(Identity(fApp, MSG_USERSELECT, record), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_NODS);
  EXPECT_STREQ(record.ProductName, "untouched");
}

TEST_F(ManagerListingTest, ListsLibrariesInFileOrderAndEachInItsOwnOrder) {
  // B is added first, so a list in the order of adding would fail the test.
  fEnv.AddSourceLibrary(TEST_SOURCE_B);
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  // The nameless device of each library is left out.
  EXPECT_EQ(ListSources(fApp), (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses",
                                                         "B Flatbed", "B Feeder", "B Refuses"}));
}

TEST_F(ManagerListingTest, ListedRecordsCarryTheLibrarysIdentityWithAnIdOfTheirOwn) {
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  TW_IDENTITY record{};
  ASSERT_EQ(Identity(fApp, MSG_GETFIRST, record), TWRC_SUCCESS);
  EXPECT_NE(IdOf(record), 0u);
  // Sources and applications must not share an Id.
  EXPECT_NE(IdOf(record), IdOf(fApp));
  EXPECT_STREQ(record.ProductName, "A Flatbed");
  EXPECT_STREQ(record.Manufacturer, "Korvel Tests");
  EXPECT_STREQ(record.ProductFamily, "Test Source A");
  EXPECT_STREQ(record.Version.Info, "test source 1.2");
  EXPECT_EQ(record.ProtocolMajor, TWON_PROTOCOLMAJOR);
  // The braces make a copy, because a packed field cannot bind to the assertion's reference.
  EXPECT_EQ(TW_UINT32{record.SupportedGroups}, DG_CONTROL | DG_IMAGE);
}

TEST_F(ManagerListingTest, EndOfListLeavesTheRecordAsItWas) {
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  // Walks the list to its end, so that the next MSG_GETNEXT asks beyond the last source.
  ASSERT_EQ(ListSources(fApp).size(), 3u);
  TW_IDENTITY record{};
  EXPECT_EQ(Identity(fApp, MSG_GETNEXT, record), TWRC_ENDOFLIST);
  EXPECT_EQ(record.ProductName[0], '\0');
  EXPECT_EQ(IdOf(record), 0u);
}

TEST_F(ManagerListingTest, EveryGetFirstLooksAtTheFolderAgain) {
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  // The manager has now seen the empty folder; it is not reloaded, so the sources found below come
  // from a new search.
  EXPECT_TRUE(ListSources(fApp).empty());
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  EXPECT_EQ(ListSources(fApp).size(), 3u);
}

TEST_F(ManagerListingTest, FilesThatAreNoSourceLibrariesAreSkippedWithALogLine) {
  // Three kinds of useless file: a library without DS_Entry, a .ds file that is no library, and a
  // file with another extension.
  fEnv.AddSourceLibrary(TEST_NO_ENTRY);
  std::ofstream(fEnv.SourcesDirectory() + "/broken.ds") << "not a library";
  std::ofstream(fEnv.SourcesDirectory() + "/readme.txt") << "not a source";
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  EXPECT_EQ(ListSources(fApp), (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses"}));
  EXPECT_TRUE(LogMentions("broken.ds"));
  EXPECT_TRUE(LogMentions("no_entry.ds has no DS_Entry"));
  // A file without the .ds extension is not even tried, so it leaves no log line.
  EXPECT_FALSE(LogMentions("readme.txt"));
}

TEST_F(ManagerListingTest, ASourceNameAnnouncedTwiceIsListedOnce) {
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  // The same library under a second file name announces the same three sources again.
  std::filesystem::copy_file(TEST_SOURCE_A, fEnv.SourcesDirectory() + "/test_source_copy.ds");
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  EXPECT_EQ(ListSources(fApp), (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses"}));
  EXPECT_TRUE(LogMentions("announced twice"));
}

TEST_F(ManagerListingTest, ALibraryThatThrowsWhileListedHidesNoOther) {
  // The exception must stay inside the listing: it ends in a log line that names the library and
  // the fault, and the sources of the other library still appear.
  fEnv.AddSourceLibrary(TEST_THROWING_SOURCE);
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  EXPECT_EQ(ListSources(fApp), (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses"}));
  EXPECT_TRUE(LogMentions("throwing_source.ds failed while listed (listing fault)"));
}

TEST_F(ManagerListingTest, ATruncatedLibraryIsSkippedWithALogLine) {
  std::ifstream in(TEST_SOURCE_B, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Half a library still begins like a real one, unlike the plain text of broken.ds, so only a
  // check for completeness can turn it down.
  std::ofstream(fEnv.SourcesDirectory() + "/truncated.ds", std::ios::binary)
      << image.substr(0, image.size() / 2);
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  EXPECT_EQ(ListSources(fApp), (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses"}));
  EXPECT_TRUE(LogMentions("truncated.ds: not a complete shared library of this machine"));
}

TEST_F(ManagerListingTest, AForeignLibraryIsOneSourceAskedOnlyWhatTheStandardAsks) {
  fEnv.AddSourceLibrary(TEST_FOREIGN_SOURCE);
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  // The foreign library answers for one source, where the test library announces several.
  EXPECT_EQ(ListSources(fApp),
            (std::vector<std::string>{"Foreign Scanner", "A Flatbed", "A Feeder", "A Refuses"}));
  TW_IDENTITY record{};
  ASSERT_EQ(Identity(fApp, MSG_GETFIRST, record), TWRC_SUCCESS);
  EXPECT_NE(IdOf(record), 0u);
  EXPECT_STREQ(record.Manufacturer, "Elsewhere Inc.");
  // The foreign source logs requests it does not know, so a missing line means that listing sent
  // it none of those.
  EXPECT_FALSE(LogMentions("foreign source: unexpected"));
}

TEST_F(ManagerListingTest, TheStandardFolderIsSearchedThroughItsSubfoldersAfterTheWindowsOne) {
  // Two levels deep, so a search of the top folder or its direct children alone would miss the
  // library.
  const std::filesystem::path nested =
      std::filesystem::path(fEnv.StandardSourcesDirectory()) / "vendor" / "model";
  std::filesystem::create_directories(nested);
  std::filesystem::copy_file(TEST_FOREIGN_SOURCE, nested / "foreign.ds");
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  // In one shared folder "Foreign Scanner" is listed before the A sources; here it comes last
  // because its folder is searched second.
  EXPECT_EQ(ListSources(fApp),
            (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses", "Foreign Scanner"}));
}

}  // namespace
}  // namespace korvel::test
