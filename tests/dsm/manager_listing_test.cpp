// Finding the source libraries and listing their sources.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "image/bitmap.h"
#include "image/image_file.h"
#include "image/image_save.h"
#include "image/io_params.h"
#include "manager_fixture.h"

namespace korvel::test {
namespace {

using namespace twain;

// Runs a real manager against folders of good, broken and misbehaving source libraries, and checks
// both what an application is told and what the manager logs. The usual path is to place the
// libraries and set variables, load the manager, open it for fApp, and then walk the list with
// ListSources, which starts with MSG_GETFIRST. Names prove which libraries were taken and in which
// order; log lines prove why one was left out. Tests that release the manager do so to see what
// outlives it.
class ManagerListingTest : public ManagerTest {
 protected:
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
  // A name no library announces, so that the checks below can tell an untouched record from one
  // that was cleared or filled.
  TW_IDENTITY record = NamedSource("untouched");
  EXPECT_EQ(Identity(fApp, MSG_GETFIRST, record), TWRC_ENDOFLIST);
  EXPECT_STREQ(record.ProductName, "untouched");
  // The end of a list is no failure, so the condition stays at success; the two requests below do
  // fail and leave TWCC_NODS.
  EXPECT_EQ(ManagerCondition(fApp), TWCC_SUCCESS);

  EXPECT_EQ(Identity(fApp, MSG_GETDEFAULT, record), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_NODS);
  EXPECT_EQ(Identity(fApp, MSG_USERSELECT, record), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_NODS);
  EXPECT_STREQ(record.ProductName, "untouched");
}

TEST_F(ManagerListingTest, ListsLibrariesInFileOrderAndEachInItsOwnOrder) {
  // B is added before A, so the order expected below cannot come from the order of adding.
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
  // The test library fills in 777 as its Id and the manager replaces it. The value itself is left
  // open: it must be set and must differ from the application's.
  EXPECT_NE(IdOf(record), 0u);
  EXPECT_NE(IdOf(record), IdOf(fApp));
  EXPECT_STREQ(record.ProductName, "A Flatbed");
  EXPECT_STREQ(record.Manufacturer, "Korvel Tests");
  EXPECT_STREQ(record.ProductFamily, "Test Source A");
  EXPECT_STREQ(record.Version.Info, "test source 1.2");
  EXPECT_EQ(record.ProtocolMajor, TWON_PROTOCOLMAJOR);
  // The braces make a copy, because a packed field cannot bind to the reference the assertion
  // takes.
  EXPECT_EQ(TW_UINT32{record.SupportedGroups}, DG_CONTROL | DG_IMAGE);
}

TEST_F(ManagerListingTest, EndOfListLeavesTheRecordAsItWas) {
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  // ListSources has already run into the end of the list once, so the MSG_GETNEXT below asks again
  // past the end.
  ASSERT_EQ(ListSources(fApp).size(), 3u);
  TW_IDENTITY record{};
  EXPECT_EQ(Identity(fApp, MSG_GETNEXT, record), TWRC_ENDOFLIST);
  EXPECT_EQ(record.ProductName[0], '\0');
  EXPECT_EQ(IdOf(record), 0u);
}

TEST_F(ManagerListingTest, EveryGetFirstLooksAtTheFolderAgain) {
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  // This first listing finds nothing, so an empty result kept from it would make the second one
  // fail.
  EXPECT_TRUE(ListSources(fApp).empty());
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  EXPECT_EQ(ListSources(fApp).size(), 3u);
}

TEST_F(ManagerListingTest, FilesThatAreNoSourceLibrariesAreSkippedWithALogLine) {
  fEnv.AddSourceLibrary(TEST_NO_ENTRY);
  std::ofstream(fEnv.SourcesDirectory() + "/broken.ds") << "not a library";
  std::ofstream(fEnv.SourcesDirectory() + "/readme.txt") << "not a source";
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  EXPECT_EQ(ListSources(fApp), (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses"}));
  EXPECT_TRUE(LogMentions("broken.ds"));
  EXPECT_TRUE(LogMentions("no_entry.ds has no DS_Entry"));
  // A file without the .ds ending is not even tried, so it leaves no log line, unlike the two .ds
  // files that were refused.
  EXPECT_FALSE(LogMentions("readme.txt"));
}

TEST_F(ManagerListingTest, ASourceNameAnnouncedTwiceIsListedOnce) {
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  // Another library with the same device names, not a copy of the first file. The clash shows only
  // in the names, hence the "announced twice" line, which a plain copy must not cause.
  fEnv.AddSourceLibrary(TEST_SOURCE_A_OTHER);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  EXPECT_EQ(ListSources(fApp), (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses"}));
  EXPECT_TRUE(LogMentions("announced twice"));
}

// Where a second copy of library A lies, as installs and packagers leave them.
struct SecondCopy {
  // Also becomes the last part of the test's name, so it may hold only letters, digits and
  // underscores and must differ between the cases.
  const char* name;
  // A function and not a path, because the folders belong to an environment that exists only once
  // the test runs, while the parameter values are built before that.
  std::function<std::filesystem::path(const TwainTestEnvironment&)> place;
};

class LibraryInstalledTwiceTest : public ManagerListingTest,
                                  public ::testing::WithParamInterface<SecondCopy> {};

TEST_P(LibraryInstalledTwiceTest, IsListedOnceFromWhereItIsFoundFirst) {
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  const std::filesystem::path copy = GetParam().place(fEnv);
  // The subfolder of the second case does not exist yet and copy_file would fail without it; for a
  // folder that exists this does nothing.
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(TEST_SOURCE_A, copy);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  const std::vector<std::string> sourcesOfA{"A Flatbed", "A Feeder", "A Refuses"};
  EXPECT_EQ(ListSources(fApp), sourcesOfA);
  // Listed a second time because each MSG_GETFIRST searches again, and the copy has to be skipped
  // then too.
  EXPECT_EQ(ListSources(fApp), sourcesOfA);
  // The copy must be recognised as the same library, not dropped because its source names clash.
  EXPECT_FALSE(LogMentions("announced twice"));
  EXPECT_TRUE(LogMentions(copy.string() + " is the library of " + fEnv.SourcesDirectory() +
                          "/test_source_a.ds, skipped"));
}

INSTANTIATE_TEST_SUITE_P(Places, LibraryInstalledTwiceTest,
                         ::testing::Values(SecondCopy{"UnderAnotherName",
                                                      [](const TwainTestEnvironment& env) {
                                                        // Sorts after test_source_a.ds in the same folder
                                                        // ("a" before "c"), so the original is the one found
                                                        // first.
                                                        return std::filesystem::path(
                                                                   env.SourcesDirectory()) /
                                                               "test_source_copy.ds";
                                                      }},
                                           SecondCopy{"InTheStandardFolder",
                                                      [](const TwainTestEnvironment& env) {
                                                        // Has the original's file name but lies in the
                                                        // folder that is searched second, so here the folder
                                                        // decides which one is found first.
                                                        return std::filesystem::path(
                                                                   env.StandardSourcesDirectory()) /
                                                               "korvel" / "test_source_a.ds";
                                                      }}),
                         [](const auto& p) { return p.param.name; });

TEST_F(ManagerListingTest, ALibraryThatThrowsWhileListedHidesNoOther) {
  fEnv.AddSourceLibrary(TEST_THROWING_SOURCE);
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  EXPECT_EQ(ListSources(fApp), (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses"}));
  // The text in brackets is the exception's own message, so the manager caught it and went on to
  // the next library.
  EXPECT_TRUE(LogMentions("throwing_source.ds failed while listed (listing fault)"));
}

TEST_F(ManagerListingTest, ALibraryThatBlocksWhileListedIsLeftOutAndNotAskedAgain) {
  const std::string calls = fEnv.ConfigDirectory() + "/blocking_calls";
  fEnv.SetVariable("DSM_TEST_BLOCKING_CALLS", calls);
  // Keeps the wait for the blocking library short; the same number has to appear in the log line
  // checked below.
  fEnv.SetVariable("KORVEL_DSM_LIST_TIMEOUT_MS", "300");
  fEnv.AddSourceLibrary(TEST_BLOCKING_SOURCE);
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  const std::vector<std::string> sourcesOfA{"A Flatbed", "A Feeder", "A Refuses"};
  EXPECT_EQ(ListSources(fApp), sourcesOfA);
  EXPECT_TRUE(LogMentions("blocking_source.ds did not answer within 300 ms while listed"));
  EXPECT_EQ(ListSources(fApp), sourcesOfA);
  EXPECT_TRUE(LogMentions("blocking_source.ds did not answer in time before, skipped"));
  std::ifstream called(calls);
  // The library writes the single word "called" for each call, so the number of words is the
  // number of calls: one, although two listings were made. The file is read here, before the
  // manager is loaded again, so later calls do not count.
  const std::vector<std::string> lines(std::istream_iterator<std::string>(called), {});
  EXPECT_EQ(lines.size(), 1u);
  // The manager is released and loaded again while the listing still blocks.
  EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
  fManager.reset();
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  EXPECT_EQ(ListSources(fApp), sourcesOfA);
}

// The standard manager unloads every library after listing it; what one
// registered with an image library would then point into unmapped code.
TEST_F(ManagerListingTest, ALibraryThatRegisteredATiffTagExtenderLeavesTiffSavesWorking) {
  fEnv.AddSourceLibrary(TEST_TIFF_EXTENDER_SOURCE);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  // This library answers only MSG_GET with one identity, and it registers its extender while doing
  // so; without this listing the save below would test nothing.
  EXPECT_EQ(ListSources(fApp), std::vector<std::string>{"Tag Extender Scanner"});
  EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
  // Has to come before the save: while the manager is loaded, a library it still held would stay
  // mapped and a leftover extender would go on working unnoticed.
  fManager.reset();

  TKVBitmap image;
  image.Allocate(16, 8, kv24RGB, 200);
  TIOParams params;
  params.SetDpiX(100);
  params.SetDpiY(100);
  const std::string file = fEnv.ConfigDirectory() + "/after_listing.tif";
  SaveImageFile(file, image, params, kvsfTIFF);
  TKVBitmap saved;
  TIOParams savedParams;
  LoadImageFile(file, saved, savedParams);
  EXPECT_EQ(saved.Width(), 16);
  // A row is 16 pixels of 3 bytes, 48 in all, so byte 47 of row 7 is the very last byte of the 16
  // by 8 image. It must still have the value the image was filled with.
  EXPECT_EQ(saved.Scanline(7)[47], 200);
}

TEST_F(ManagerListingTest, ALibraryWithoutAnEndIsCutAtItsThousandthSource) {
  fEnv.AddSourceLibrary(TEST_ENDLESS_SOURCE);
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  const std::vector<std::string> names = ListSources(fApp);
  // The library after it is still listed.
  ASSERT_EQ(names.size(), 1003u);
  EXPECT_EQ(names[0], "Endless 1");
  // Counted from 0, index 999 is the thousandth source and the last one kept. The three of library
  // A follow from index 1000, which makes 1003.
  EXPECT_EQ(names[999], "Endless 1000");
  EXPECT_EQ(names[1000], "A Flatbed");
  EXPECT_TRUE(LogMentions("endless_source.ds announces too many sources, list cut"));
}

TEST_F(ManagerListingTest, ATruncatedLibraryIsSkippedWithALogLine) {
  std::ifstream in(TEST_SOURCE_B, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Half of a working library: the start of the file is genuine, so looking at its first bytes
  // alone would not expose it. If it were taken, names beginning with "B" would turn up in the
  // list.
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
  EXPECT_EQ(ListSources(fApp),
            (std::vector<std::string>{"Foreign Scanner", "A Flatbed", "A Feeder", "A Refuses"}));
  TW_IDENTITY record{};
  ASSERT_EQ(Identity(fApp, MSG_GETFIRST, record), TWRC_SUCCESS);
  EXPECT_NE(IdOf(record), 0u);
  EXPECT_STREQ(record.Manufacturer, "Elsewhere Inc.");
  EXPECT_FALSE(LogMentions("foreign source: unexpected"));
}

TEST_F(ManagerListingTest, TheStandardFolderIsSearchedThroughItsSubfoldersAfterTheWindowsOne) {
  const std::filesystem::path nested =
      std::filesystem::path(fEnv.StandardSourcesDirectory()) / "vendor" / "model";
  std::filesystem::create_directories(nested);
  std::filesystem::copy_file(TEST_FOREIGN_SOURCE, nested / "foreign.ds");
  fEnv.AddSourceLibrary(TEST_SOURCE_A);
  LoadManager();
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  // The same foreign library comes first in the test before, where both lie in one folder. Here it
  // comes last, so the order of the folders outweighs that of the files.
  EXPECT_EQ(ListSources(fApp),
            (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses", "Foreign Scanner"}));
}

}  // namespace
}  // namespace korvel::test
