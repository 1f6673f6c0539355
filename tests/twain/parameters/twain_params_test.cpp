/*
 * Exercises the TWAIN parameters object: its defaults, the influence of its owner, the limits on
 * texts and frame edges, and copying with Assign. Most tests run without a manager and so see only
 * what the object holds by itself; the last one adds scanners to get a source list worth copying.
 * The copy tests destroy the original before the final reads, so shared storage would not go
 * unnoticed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scanner_fixture.h"
#include "twain/parameters/twain_owner.h"

namespace korvel::test {
namespace {

// The least an owner has to be here: a component that also answers IsMultiImageIO, with a flag
// fixed at construction.
class FakeIO : public TComponent, public TKVTwainParamsOwner {
 public:
  explicit FakeIO(bool multi) : TComponent(nullptr), fMulti(multi) {}
  bool IsMultiImageIO() const override { return fMulti; }
  void SelectTwainApi() override {}

 private:
  bool fMulti;
};

// Properties that read first find no manager here, so nothing is opened.
class TwainParamsTest : public ::testing::Test {
 protected:
  TwainTestEnvironment env{TwainEnvironmentOptions{false}};
};

TEST_F(TwainParamsTest, NewObjectHasTheDefaults) {
  TKVTwainParams p(nullptr);
  EXPECT_TRUE(p.VisibleDialog());
  EXPECT_FALSE(p.ShowSettingsOnly());
  EXPECT_TRUE(p.BufferedTransfer());
  EXPECT_TRUE(p.UseMemoryHandle());
  EXPECT_FALSE(p.FileTransfer());
  EXPECT_EQ(p.Language(), 65535);
  EXPECT_EQ(p.Country(), 1);
  for (const std::string& s :
       {p.AppVersionInfo(), p.AppManufacturer(), p.AppProductFamily(), p.AppProductName()}) {
    EXPECT_EQ(s, "n/a");
  }
  EXPECT_EQ(p.SelectedSource(), 0);
  EXPECT_EQ(p.SourceSettings().Size(), 0u);
  EXPECT_FALSE(p.CapabilitiesValid());
  // This getter reads the capabilities first, so the flag is false before it and true after it,
  // even though no manager is found. Another such getter placed above the first check would break
  // that check.
  EXPECT_EQ(p.Gamma(), 2.2);
  EXPECT_TRUE(p.CapabilitiesValid());
  EXPECT_EQ(p.Highlight(), -1.0);
  EXPECT_EQ(p.Shadow(), -1.0);
  EXPECT_EQ(p.AcceptedImages(), -2);
  EXPECT_EQ(p.AutoDiscardBlankPages(), -2);
  EXPECT_EQ(p.Filter(), kvtwUndefined);
  EXPECT_TRUE(p.ProgressIndicators());
  EXPECT_FALSE(p.FeederEnabled());
  // The reads above must not have built the source list, which has a valid flag of its own.
  EXPECT_FALSE(p.SourceListValid());
  EXPECT_EQ(p.LastError, 0);
}

TEST_F(TwainParamsTest, MultiImageOwnerTurnsTheFeederOptionsOn) {
  // The owners are declared before the parameter objects and so outlive them.
  FakeIO multi(true);
  FakeIO single(false);
  TKVTwainParams a(&multi);
  TKVTwainParams b(&single);
  EXPECT_TRUE(a.FeederEnabled());
  EXPECT_TRUE(a.DuplexEnabled());
  EXPECT_TRUE(a.AutoFeed());
  EXPECT_FALSE(b.FeederEnabled());
  EXPECT_FALSE(b.DuplexEnabled());
  EXPECT_FALSE(b.AutoFeed());
}

TEST_F(TwainParamsTest, IdentityTextsKeepTheirFirst32Characters) {
  TKVTwainParams p(nullptr);
  const std::string forty(40, 'x');
  p.SetAppProductName(forty);
  p.SetAppManufacturer("Korvel");
  EXPECT_EQ(p.AppProductName(), std::string(32, 'x'));
  EXPECT_EQ(p.AppManufacturer(), "Korvel");
}

TEST_F(TwainParamsTest, FrameEdgesByIndexAndDefaults) {
  TKVTwainParams p(nullptr);
  p.SetAcquireFrameLeft(1);
  p.SetAcquireFrameTop(2);
  p.SetAcquireFrameRight(3);
  p.SetAcquireFrameBottom(4);
  // Index 7 lies outside the four edges 0 to 3: the setter ignores it, the getter answers 0, and
  // the bottom edge keeps its 4.
  p.SetAcquireFrameEdge(7, 9);
  EXPECT_EQ(p.AcquireFrameEdge(7), 0);
  EXPECT_EQ(p.AcquireFrameBottom(), 4);
  p.SetDefaultParams();
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(p.AcquireFrameEdge(i), 0) << i;
}

TEST_F(TwainParamsTest, AssignedCopiesAreIndependent) {
  auto original = std::make_unique<TKVTwainParams>(nullptr);
  original->StandardSize().Add(1);
  original->StandardSize().Add(3);
  original->StandardSize().SetCurrentValue(1);
  original->SetAppProductName("Original");
  original->SetFileTransfer(true);
  const uint8_t settings[] = {1, 2, 3};
  original->SourceSettings().Write(settings, sizeof settings);
  // Set so that the 0 expected in the copy shows that Assign leaves LastError out.
  original->LastError = 5;

  auto copy = std::make_unique<TKVTwainParams>(nullptr);
  copy->Assign(*original);
  EXPECT_EQ(copy->StandardSize().Count(), 2);
  EXPECT_EQ(copy->StandardSize().Changed(), original->StandardSize().Changed());
  EXPECT_EQ(copy->AppProductName(), "Original");
  EXPECT_TRUE(copy->FileTransfer());
  EXPECT_EQ(copy->SourceSettings().Size(), 3u);
  EXPECT_EQ(copy->LastError, 0);

  // Independence is tested both ways: a change in the copy must not reach the original, and the
  // copy's list and stream must stay readable once the original is destroyed.
  copy->StandardSize().SetCurrentValue(3);
  EXPECT_EQ(original->StandardSize().CurrentValue(), 1);
  original.reset();
  EXPECT_EQ(copy->StandardSize().Items(1), 3);
  EXPECT_EQ(copy->SourceSettings().Memory()[2], 3);
}

class AssignedSourceListTest : public ScannerTest {};

TEST_F(AssignedSourceListTest, CopyOwnsItsOwnRecords) {
  AddScanner("Alpha Scan");
  AddScanner("Beta Scan");
  auto original = std::make_unique<TKVTwainParams>(nullptr);
  // Asking for the count fills the list, so there are records to copy when Assign runs.
  ASSERT_EQ(original->SourceCount(), 2);
  TKVTwainParams copy(nullptr);
  copy.Assign(*original);
  // Destroyed before the name is read, so a copy that merely pointed at the original's records
  // would fail. Index 1 is the second scanner.
  original.reset();
  EXPECT_TRUE(copy.SourceListValid());
  EXPECT_EQ(copy.SourceName(1), "Beta Scan");
}

}  // namespace
}  // namespace korvel::test
