// The source side of the acquisition parameters through the built manager
// and virtual scanner: the effective API, the selected source, finding,
// listing and selecting sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquire/raw_device_string.h"
#include "acquire_fixture.h"
#include "image/string_list.h"
#include "rtl/exceptions.h"
#include "twain/parameters/twain_params.h"

namespace korvel::test {
namespace {

// Copies the list so that one comparison covers its length, content and order.
std::vector<std::string> Lines(const TStringList& list) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

class AcquireSourcesTest : public AcquireFixture {
 protected:
  // The file names put Zeta Scan at index 0 and Alpha Camera at 1, the reverse of the alphabet, so
  // a test can tell the manager's order from a sorted one.
  void AddTwoScanners() {
    AddScanner("1", "Zeta Scan");
    AddScanner("2", "Alpha Camera");
  }
};

// SelectedSourceApi answers TWAIN without storing it, so asking for the API alone leaves the
// object untouched.
TEST_F(AcquireSourcesTest, FreshObjectAnswersTwainWhileStoringNothing) {
  AddTwoScanners();
  MakeManagerDefault("Alpha Camera");
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();

  EXPECT_EQ(p.SelectedSourceApi(), kvaTwain);
  EXPECT_EQ(p.StoredSourceApi(), kvaNone);
  EXPECT_EQ(io.TwainParams().SelectedSource(), 0);

  // This read changes state: with no API stored it takes the manager's default, index 1, and
  // stores TWAIN. Later reads use the stored index.
  EXPECT_EQ(io.SelectedAcquireSource(),
            (TKVAcquireSource{kvaTwain, 1, "Alpha Camera", kvadCamera}));
  EXPECT_EQ(p.StoredSourceApi(), kvaTwain);
  EXPECT_EQ(io.TwainParams().SelectedSource(), 1);

  // Stored now, so the manager's default is not taken again.
  io.TwainParams().SetSelectedSource(0);
  EXPECT_EQ(io.SelectedAcquireSource().Name, "Zeta Scan");
}

// Two scanners make 0 and 1 the valid indexes, so 2 is the first one outside. The read before the
// loop is needed: with no API stored, the next read would take the manager's default in place of
// the index set here.
TEST_F(AcquireSourcesTest, ASelectedIndexOutsideTheListGivesAnEmptySource) {
  AddTwoScanners();
  TKorvelIO io(nullptr);
  ASSERT_EQ(io.SelectedAcquireSource().Api, kvaTwain) << "stores the API";
  for (int32_t index : {2, 3}) {
    io.TwainParams().SetSelectedSource(index);
    EXPECT_EQ(io.SelectedAcquireSource(), TKVAcquireSource{}) << index;
  }
}

// The manager is there but lists no scanner, so TWAIN is not offered as the fallback API and the
// read stores nothing.
TEST_F(AcquireSourcesTest, WithoutTwainSourcesNothingIsSelected) {
  TKorvelIO io(nullptr);
  EXPECT_EQ(io.AcquireParams().SelectedSourceApi(), kvaNone);
  EXPECT_EQ(io.SelectedAcquireSource(), TKVAcquireSource{});
  EXPECT_EQ(io.AcquireParams().StoredSourceApi(), kvaNone);
}

TEST_F(AcquireSourcesTest, WithoutManagerNothingIsSelected) {
  // Built after the fixture's own environment and destroyed before it, so the setting without a
  // manager lasts for this test only.
  TwainTestEnvironment bare(TwainEnvironmentOptions{.withManager = false});
  TKorvelIO io(nullptr);
  EXPECT_EQ(io.AcquireParams().SelectedSourceApi(), kvaNone);
  EXPECT_FALSE(io.SelectAcquireSource(TKVAcquireApis{kvaTwain}));
  EXPECT_EQ(io.AcquireParams().StoredSourceApi(), kvaNone);
}

// The last argument chooses plain names (true) or raw strings (false). The "stale" line shows that
// filling replaces the content. In a raw string the number is the manager's index, not the row:
// Alpha Camera sorts first and still carries 1.
TEST_F(AcquireSourcesTest, ListKeepsTheManagersOrderForTwainAloneAndSortsOtherwise) {
  AddTwoScanners();
  TKorvelIO io(nullptr);
  TStringList list;
  list.Add("stale");

  io.AcquireParams().FillListWithSources(list, TKVAcquireApis{kvaTwain}, true);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"Zeta Scan", "Alpha Camera"}));

  // An empty set lists the TWAIN sources too, but sorted; the manager's order is kept just for the
  // set that holds TWAIN alone.
  io.AcquireParams().FillListWithSources(list, TKVAcquireApis{}, true);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"Alpha Camera", "Zeta Scan"}));

  io.AcquireParams().FillListWithSources(list, TKVAcquireApis{kvaTwain, kvaDCIM}, false);
  EXPECT_EQ(Lines(list),
            (std::vector<std::string>{"Alpha Camera||1||TWN||CAM", "Zeta Scan||0||TWN||SCN"}));

  io.AcquireParams().FillListWithSources(list, TKVAcquireApis{kvaDCIM}, false);
  EXPECT_EQ(list.Count(), 0);
}

// "Camera Scanner" fits both kinds and comes out as a scanner, so that match wins over the camera
// one. A name that fits neither gets dashes.
TEST_F(AcquireSourcesTest, DeviceKindsComeFromTheProductNames) {
  AddScanner("1", "Camera Scanner");
  AddScanner("2", "Webcam Driver");
  AddScanner("3", "Flatbed");
  TKorvelIO io(nullptr);
  TStringList list;
  io.AcquireParams().FillListWithSources(list, TKVAcquireApis{kvaTwain}, false);
  EXPECT_EQ(Lines(list),
            (std::vector<std::string>{"Camera Scanner||0||TWN||SCN", "Webcam Driver||1||TWN||CAM",
                                      "Flatbed||2||TWN||---"}));
}

// A plain name must match in full but in any letter case. A raw string is parsed without asking
// the manager, so index 5 comes back although two scanners exist; an index that is no number
// raises.
TEST_F(AcquireSourcesTest, FindsByNameOrRawString) {
  AddTwoScanners();
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  EXPECT_EQ(p.FindSourceByName("alpha camera"),
            (TKVAcquireSource{kvaTwain, 1, "Alpha Camera", kvadCamera}));
  EXPECT_EQ(p.FindSourceByName("Alpha"), TKVAcquireSource{}) << "no beginning match here";
  EXPECT_EQ(p.FindSourceByName(""), TKVAcquireSource{});
  // A raw string is read as it stands, not looked up.
  EXPECT_EQ(p.FindSourceByName("Gone||5||TWN||SCN"),
            (TKVAcquireSource{kvaTwain, 5, "Gone", kvadScanner}));
  EXPECT_THROW(p.FindSourceByName("Gone||x||TWN||SCN"), EKVException);
}

// One row: the location passed in, the expected return value and the index that must be selected
// afterwards.
struct SetSourceCase {
  const char* label;
  TKVVariant location;
  bool result;
  int32_t selected;
};

TEST_F(AcquireSourcesTest, SetSourceTakesAnIndexANameOrTheManagersDefault) {
  AddTwoScanners();
  AddScanner("3", "Gamma Scan");
  MakeManagerDefault("Gamma Scan");
  // Gamma Scan, the manager's default, has index 2, so the empty name, -1 and a missing value all
  // expect 2. The two failing rows expect 1, the index set before the call.
  const SetSourceCase cases[] = {
      {"index", TKVVariant(int32_t{1}), true, 1},
      {"name", TKVVariant(std::string("zeta scan")), true, 0},
      {"empty name", TKVVariant(std::string()), true, 2},
      {"-1", TKVVariant(int32_t{-1}), true, 2},
      {"no value", TKVVariant(), true, 2},
      {"-2", TKVVariant(int32_t{-2}), false, 1},
      {"unknown name", TKVVariant(std::string("Nothing")), false, 1},
  };
  for (const SetSourceCase& c : cases) {
    TKorvelIO io(nullptr);
    io.TwainParams().SetSelectedSource(1);
    // Clears the stored API, so that finding TWAIN stored afterwards is the work of
    // SetAcquireSource, which stores it even when it returns false.
    io.AcquireParams().SetSource(kvaNone, TKVVariant());
    EXPECT_EQ(io.SetAcquireSource(kvaTwain, c.location), c.result) << c.label;
    EXPECT_EQ(io.TwainParams().SelectedSource(), c.selected) << c.label;
    EXPECT_EQ(io.AcquireParams().StoredSourceApi(), kvaTwain) << c.label;
  }
}

// False here means that no source was selected, not that nothing changed: WIA and a camera folder
// without a location are still stored. Passing kvaNone clears the store, and the effective API
// falls back to TWAIN.
TEST_F(AcquireSourcesTest, OtherApisStoreTheApiButSelectNothing) {
  AddTwoScanners();
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  EXPECT_FALSE(p.SetSource(kvaWIA, TKVVariant(int32_t{0})));
  EXPECT_EQ(p.SelectedSourceApi(), kvaWIA);
  EXPECT_EQ(p.SelectedSource(), TKVAcquireSource{});
  EXPECT_FALSE(p.SetSource(kvaDCIM, TKVVariant(std::string("Card"))));
  EXPECT_EQ(p.StoredSourceApi(), kvaWIA) << "a camera folder not found by name changes nothing";
  EXPECT_FALSE(p.SetSource(kvaDCIM, TKVVariant()));
  EXPECT_EQ(p.StoredSourceApi(), kvaDCIM);
  EXPECT_FALSE(p.SetSource(kvaNone, TKVVariant()));
  EXPECT_EQ(p.SelectedSourceApi(), kvaTwain) << "nothing stored: TWAIN again";
}

TEST_F(AcquireSourcesTest, SetSourceByStrTakesRawStringsAndNames) {
  AddTwoScanners();
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  // Only the index of the raw string counts: the name matches no scanner and the kind differs from
  // Alpha Camera's, yet index 1 is selected.
  EXPECT_TRUE(p.SetSourceByStr("whatever||1||TWN||SCN"));
  EXPECT_EQ(io.TwainParams().SelectedSource(), 1);
  EXPECT_TRUE(p.SetSourceByStr("Zeta Scan"));
  EXPECT_EQ(io.TwainParams().SelectedSource(), 0);
  EXPECT_EQ(p.StoredSourceApi(), kvaTwain);

  // Unlike SetAcquireSource with an unknown name, a failed lookup here clears the stored API.
  EXPECT_FALSE(p.SetSourceByStr("Nothing like it"));
  EXPECT_EQ(p.StoredSourceApi(), kvaNone);
  EXPECT_THROW(p.SetSourceByStr("Zeta Scan||x||TWN||SCN"), EKVException);
}

TEST_F(AcquireSourcesTest, TwainOnlySelectionRunsTheManagersDialog) {
  AddTwoScanners();
  TKorvelIO io(nullptr);
  // Scripts the answer to the manager's dialog. The set with TWAIN alone is what brings up that
  // dialog; other sets lead to the view's device list.
  env.SetUserSelect("Alpha Camera");
  EXPECT_TRUE(io.SelectAcquireSource(TKVAcquireApis{kvaTwain}));
  EXPECT_EQ(io.AcquireParams().StoredSourceApi(), kvaTwain);
  EXPECT_EQ(io.SelectedAcquireSource().Name, "Alpha Camera");
}

// The return value alone does not tell whether the selection moved: the call reports false, yet
// index 1 is selected and TWAIN is stored.
TEST_F(AcquireSourcesTest, CancelledDialogStillLooksUpTheNameLeftInTheIdentity) {
  AddTwoScanners();
  MakeManagerDefault("Alpha Camera");
  TKorvelIO io(nullptr);
  env.SetUserSelect("cancel");
  EXPECT_FALSE(io.SelectAcquireSource(TKVAcquireApis{kvaTwain}));
  // The identity still holds the default source the manager put there.
  EXPECT_EQ(io.TwainParams().SelectedSource(), 1);
  EXPECT_EQ(io.AcquireParams().StoredSourceApi(), kvaTwain)
      << "selecting by name makes TWAIN the selected API";
}

}  // namespace
}  // namespace korvel::test
