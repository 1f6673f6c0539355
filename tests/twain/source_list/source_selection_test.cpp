/*
 * Follows a source name from the scanners a test adds, through the list that TKVTwainParams reads
 * from the manager, to the selected index. Scanners must be added before the list is first asked
 * for, and their order gives the indexes. Selecting by name is lenient about case, outer blanks
 * and endings, while the plain name lookup ignores only case. The last test stands apart and
 * checks which window is found for a component.
 */
#include <gtest/gtest.h>

#include <string>

#include "rtl/exceptions.h"
#include "scanner_fixture.h"
#include "twain/connection/global_settings.h"
#include "twain/parameters/twain_owner.h"

namespace korvel::test {
namespace {

// An I/O component as the parameters object sees it.
class FakeIO : public TComponent, public TKVTwainParamsOwner {
 public:
  FakeIO() : TComponent(nullptr) {}
  bool IsMultiImageIO() const override { return false; }
  // Counted so that a test can see how often a selection reached the owner.
  void SelectTwainApi() override { ++twainSelected; }
  int twainSelected = 0;
};

class SourceSelectionTest : public ScannerTest {
 protected:
  void AddAlphas() {
    AddScanner("Alpha Scan 220");
    AddScanner("Alpha Scan");
  }
};

struct NameCase {
  const char* search;
  bool found;
  int32_t index;
};

// The indexes follow the order of adding: "Gamma Pro X" is 2, "Gamma Pro  " is 3 and "  Delta
// Scan" is 4. "Gamma Pro " shares 10 characters with the first of these but only 9 with the
// trimmed second, so 2 wins.
TEST_F(SourceSelectionTest, PicksExactNameThenLongestCommonBeginning) {
  AddAlphas();
  AddScanner("Gamma Pro X");
  AddScanner("Gamma Pro  ");
  AddScanner("  Delta Scan");
  const NameCase cases[] = {
      {"alpha scan", true, 1},           // the exact pass beats the earlier beginning
      {"ALPHA SCAN 220 PLUS", true, 0},  // 14 common characters
      {"Alpha", true, 0},                // equal length: the earlier record stays
      {"Beta", false, 0},
      {"gamma pro", true, 3},     // the source's blanks are trimmed
      {"delta scan", true, 4},    // at both ends
      {"Gamma Pro ", true, 2},    // the search's are not: only the longer beginning
      {" Delta Scan", false, 0},  // a leading blank matches nothing
  };
  for (const NameCase& c : cases) {
    // A new object for each row, so the 0 expected after a failed search is the initial selection
    // and not one left by the row before.
    TKVTwainParams params(nullptr);
    EXPECT_EQ(params.SelectSourceByName(c.search), c.found) << '"' << c.search << '"';
    EXPECT_EQ(params.SelectedSource(), c.index) << '"' << c.search << '"';
  }
}

// Unlike selecting by name, this lookup trims neither side, so "gamma pro" does not find "Gamma
// Pro  ". An index just past the end gives an empty name, while a negative one throws.
TEST_F(SourceSelectionTest, NameToIndexIgnoresCaseButNotBlanks) {
  AddAlphas();
  AddScanner("Gamma Pro  ");
  TKVTwainParams params(nullptr);
  EXPECT_EQ(params.SourceCount(), 3);
  EXPECT_EQ(params.SourceNameToIndex("ALPHA SCAN"), 1);
  EXPECT_EQ(params.SourceNameToIndex(" Alpha Scan"), -1);
  EXPECT_EQ(params.SourceNameToIndex("gamma pro"), -1);
  EXPECT_EQ(params.SourceName(0), "Alpha Scan 220");
  EXPECT_EQ(params.SourceName(2), "Gamma Pro  ");
  EXPECT_EQ(params.SourceName(3), "");
  EXPECT_THROW(params.SourceName(-1), EListError);
}

TEST_F(SourceSelectionTest, ChangingTheSelectionReadsTheNewSourceAtOnce) {
  AddAlphas();
  FakeIO io;
  TKVTwainParams params(&io);
  // Index 0 is selected already, so no source is opened, but the owner is still told.
  params.SetSelectedSource(0);
  EXPECT_EQ(Opened(), 0);
  EXPECT_EQ(io.twainSelected, 1);
  EXPECT_TRUE(params.SelectSourceByName("alpha scan"));
  EXPECT_EQ(Opened("Alpha Scan"), 1);
  EXPECT_EQ(Opened(), 1);
  EXPECT_TRUE(params.CapabilitiesValid());
  ClearJournal();
  // Selecting the same source again keeps its capabilities: nothing is opened or read, and only
  // the owner is called once more.
  EXPECT_TRUE(params.SelectSourceByName("Alpha Scan"));
  EXPECT_EQ(params.SelectedSource(), 1);
  EXPECT_EQ(Requests("DAT_CAPABILITY", "MSG_GET").size(), 0u);
  EXPECT_EQ(Opened(), 0);
  EXPECT_GE(io.twainSelected, 3);
}

// An empty list is a valid result and differs from a list that could not be read.
TEST_F(SourceSelectionTest, WithoutSourcesNothingIsFound) {
  TKVTwainParams params(nullptr);
  EXPECT_EQ(params.SourceCount(), 0);
  EXPECT_TRUE(params.SourceListValid());
  EXPECT_FALSE(params.SelectSourceByName("Alpha"));
  EXPECT_EQ(params.GetDefaultSource(), -1);
}

TEST_F(SourceSelectionTest, DefaultSourceIsTheFirstNameBeginningLikeTheManagersChoice) {
  AddAlphas();
  AddScanner("Beta Scan");
  TKVTwainParams params(nullptr);
  EXPECT_EQ(params.GetDefaultSource(), 0);
  // "Alpha Scan" gives 0 and not 1, because "Alpha Scan 220" also begins with it and stands
  // earlier.
  const std::pair<const char*, int32_t> choices[] = {{"Beta Scan", 2}, {"Alpha Scan", 0}};
  for (const auto& [choice, index] : choices) {
    env.SetUserSelect(choice);
    std::string chosen;
    ASSERT_TRUE(KVTW_SelectSource(chosen, &params.TwainShared, nullptr, true));
    EXPECT_EQ(chosen, choice);
    EXPECT_EQ(params.GetDefaultSource(), index) << choice;
  }
}

// While the flag is set, the count of 0 means that the list was not read. It stays invalid, so the
// next request after the flag is cleared reads it again and finds the scanner.
TEST_F(SourceSelectionTest, ListingInsideAnotherOperationLeavesTheListInvalid) {
  AddScanner("Alpha Scan");
  TKVTwainParams params(nullptr);
  KVGlobalSettings().SetIsInsideTwain(true);
  EXPECT_EQ(params.SourceCount(), 0);
  KVGlobalSettings().SetIsInsideTwain(false);
  EXPECT_FALSE(params.SourceListValid());
  EXPECT_EQ(params.SourceCount(), 1);
}

// The search goes up the owners and stops at the first windowed control, even if that has no
// window yet. From io it ends at the view with null and does not go on to the form.
TEST(OwnerWindow, IsTheNearestWindowedControlsWindow) {
  class Control : public TComponent {
   public:
    Control(TComponent* owner, bool windowed, HWND handle)
        : TComponent(owner), fWindowed(windowed), fHandle(handle) {}
    bool IsWindowedControl() const override { return fWindowed; }
    bool HandleAllocated() const override { return fHandle != nullptr; }
    HWND Handle() const override { return fHandle; }

   private:
    bool fWindowed;
    HWND fHandle;
  };
  const HWND window = reinterpret_cast<HWND>(0x1234);
  // Owners are declared first, so each control is destroyed before its owner.
  Control form(nullptr, true, window);
  Control view(&form, true, nullptr);
  Control io(&view, false, nullptr);
  Control ioOnForm(&form, false, nullptr);
  EXPECT_EQ(OwnerWindowHandle(&io), nullptr);  // the view has no window yet
  EXPECT_EQ(OwnerWindowHandle(&ioOnForm), window);
  EXPECT_EQ(OwnerWindowHandle(nullptr), nullptr);
}

}  // namespace
}  // namespace korvel::test
