/*
 * Writes a script of source names, lets TKVTwainParams list them, and checks which index a name, a
 * default or a direct selection leads to. The script must be written before the list is first
 * needed, and its line order gives the indexes. Opened sources are counted from the start of a
 * test, so an unchanged count shows that nothing was opened in between. The window test at the end
 * uses no sources.
 */
#include <gtest/gtest.h>

#include <string>

#include "rtl/exceptions.h"
#include "script_fixture.h"
#include "twain/global_settings.h"
#include "twain/twain_owner.h"

namespace korvel::test {
namespace {

// An I/O component as the parameters object sees it.
class FakeIO : public TComponent, public TKVTwainParamsOwner {
 public:
  FakeIO() : TComponent(nullptr) {}
  bool IsMultiImageIO() const override { return false; }
  void SelectTwainApi() override { ++twainSelected; }
  int twainSelected = 0;
};

class SourceSelectionTest : public ScriptedSourceTest {
 protected:
  // One line for each source, "name " and then the name. Blanks before the line break belong to
  // the name.
  void Sources(const std::string& names) { WriteScript(names); }
};

struct NameCase {
  const char* search;
  bool found;
  int32_t index;
};

// "ALPHA SCAN 220 PLUS" has 14 characters in common with the first name and 10 with the second, so
// it gives 0. Each row uses new params, which makes 0 the untouched selection after a failed
// search.
TEST_F(SourceSelectionTest, PicksExactNameThenLongestCommonBeginning) {
  Sources("name Alpha Scan 220\nname Alpha Scan\n");
  const NameCase cases[] = {{"alpha scan", true, 1},
                            {"ALPHA SCAN 220 PLUS", true, 0},
                            {"Alpha", true, 0},
                            {"Beta", false, 0}};
  for (const NameCase& c : cases) {
    TKVTwainParams params(nullptr);
    EXPECT_EQ(params.SelectSourceByName(c.search), c.found) << c.search;
    EXPECT_EQ(params.SelectedSource(), c.index) << c.search;
  }
}

// Trimmed, the second source equals "gamma pro" and wins as an exact match. The blank at the end
// of "Gamma Pro " is kept, so it shares 10 characters with "Gamma Pro X" against 9, and the
// selection moves to 0.
TEST_F(SourceSelectionTest, SourceNamesAreTrimmedButTheSearchIsNot) {
  Sources("name Gamma Pro X\nname Gamma Pro  \n");
  TKVTwainParams params(nullptr);
  EXPECT_TRUE(params.SelectSourceByName("gamma pro"));
  EXPECT_EQ(params.SelectedSource(), 1);
  EXPECT_TRUE(params.SelectSourceByName("Gamma Pro "));
  EXPECT_EQ(params.SelectedSource(), 0);
}

// Index 2 is one past the end and gives an empty name, whereas -1 throws EListError.
TEST_F(SourceSelectionTest, NameToIndexIgnoresCaseButNotBlanks) {
  Sources("name Alpha Scan 220\nname Alpha Scan\n");
  TKVTwainParams params(nullptr);
  EXPECT_EQ(params.SourceCount(), 2);
  EXPECT_EQ(params.SourceNameToIndex("ALPHA SCAN"), 1);
  EXPECT_EQ(params.SourceNameToIndex(" Alpha Scan"), -1);
  EXPECT_EQ(params.SourceName(0), "Alpha Scan 220");
  EXPECT_EQ(params.SourceName(2), "");
  EXPECT_THROW(params.SourceName(-1), EListError);
}

TEST_F(SourceSelectionTest, ChangingTheSelectionReadsTheNewSourceAtOnce) {
  Sources("name Alpha Scan 220\nname Alpha Scan\n");
  FakeIO io;
  TKVTwainParams params(&io);
  // Selecting the index that is already current opens nothing, yet the owner is still called.
  params.SetSelectedSource(0);
  EXPECT_EQ(Count("OPENDS"), 0);
  EXPECT_EQ(io.twainSelected, 1);
  EXPECT_TRUE(params.SelectSourceByName("alpha scan"));
  EXPECT_EQ(Count("OPENDS Alpha Scan"), 1);
  EXPECT_TRUE(params.CapabilitiesValid());
  EXPECT_TRUE(params.SelectSourceByName("Alpha Scan"));
  // The total is still 1, so the repeated selection used the capabilities read before.
  EXPECT_EQ(Count("OPENDS"), 1);
  EXPECT_GE(io.twainSelected, 3);
}

// No sources is a valid answer: the list counts as read, and the default is -1 because there is no
// index to give.
TEST_F(SourceSelectionTest, WithoutSourcesNothingIsFound) {
  Sources("");
  TKVTwainParams params(nullptr);
  EXPECT_EQ(params.SourceCount(), 0);
  EXPECT_TRUE(params.SourceListValid());
  EXPECT_FALSE(params.SelectSourceByName("Alpha"));
  EXPECT_EQ(params.GetDefaultSource(), -1);
}

// Which source is the default is left to the manager, so only the range is checked.
TEST_F(SourceSelectionTest, DefaultSourceIsAnIndexOfTheList) {
  Sources("name Alpha Scan 220\nname Alpha Scan\n");
  TKVTwainParams params(nullptr);
  const int32_t index = params.GetDefaultSource();
  EXPECT_GE(index, 0);
  EXPECT_LT(index, 2);
}

// The flag stops the listing, and the result is not kept as an empty list. Once it is cleared,
// SourceCount reads the list again and gives 1.
TEST_F(SourceSelectionTest, ListingInsideAnotherOperationLeavesTheListInvalid) {
  Sources("name Alpha Scan\n");
  TKVTwainParams params(nullptr);
  KVGlobalSettings().SetIsInsideTwain(true);
  EXPECT_EQ(params.SourceCount(), 0);
  KVGlobalSettings().SetIsInsideTwain(false);
  EXPECT_FALSE(params.SourceListValid());
  EXPECT_EQ(params.SourceCount(), 1);
}

// The nearest windowed owner decides alone. The view has no handle, so io gets null although the
// form above it has a window; ioOnForm reaches the form directly.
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
