// The engine on the standard Linux manager (the stand-in of standard_dsm/):
// a TWAIN 2 application there, whose blocks go through the manager's memory
// functions and whose notices come through its callback, with the same
// trace and images as on TWAIN_32.DLL. The acquisition suites as a whole
// run on that road too (the StandardManager. tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "acquire_fixture.h"
#include "scripted_fixture.h"
#include "twain/protocol/twain2_protocol.h"

namespace korvel::test {
namespace {

enum class Mode { native, buffered, file };

const char* ModeName(Mode mode) {
  const char* const names[] = {"native", "buffered", "file"};
  return names[static_cast<int>(mode)];
}

// Trace entries without what differs from run to run: addresses and handles.
std::vector<std::string> Normalised(const std::vector<std::string>& entries) {
  static const std::regex address("0x[0-9a-fA-F]+|[0-9A-F]{8,16}|hParent=[0-9]+");
  std::vector<std::string> lines;
  for (const std::string& entry : entries) lines.push_back(std::regex_replace(entry, address, "#"));
  return lines;
}

class StandardManagerTest : public AcquireFixture {
 protected:
  void Scan(Mode mode) {
    params.SetBufferedTransfer(mode == Mode::buffered);
    params.SetFileTransfer(mode == Mode::file);
    Request(100, twain::TWPT_RGB, 24, frame);
    ASSERT_TRUE(params.SelectSourceByName(kDevice));
  }
  void ExpectChart() const {
    EXPECT_EQ(ColourDifference(Expected(100, twain::TWPT_RGB, 24, frame), bitmap), "");
  }
  // The trace of one acquisition that loads the manager afresh.
  std::vector<std::string> TracedScan(Mode mode) {
    bitmap = TKVBitmap();
    Scan(mode);
    params.FreeResources();
    trace.Restart();
    EXPECT_TRUE(Acquire()) << ModeName(mode);
    ExpectChart();
    params.FreeResources();
    return Normalised(trace.Entries());
  }

  InchFrame frame{0.5, 0.5, 1.5, 1.25};
};

TEST_F(StandardManagerTest, TheEngineIsATwain2ApplicationThere) {
  if (!road) road.emplace(env);
  UseProfile("");
  for (Mode mode : {Mode::native, Mode::buffered, Mode::file}) {
    const uint64_t delivered = road->Delivered();
    const uint64_t allocated = road->Allocated();
    Scan(mode);
    ASSERT_TRUE(Acquire()) << ModeName(mode) << testing::PrintToString(trace.Entries());
    ExpectChart();
    EXPECT_NE(road->AppGroups() & twain::DF_APP2, 0u) << ModeName(mode);
    // MSG_XFERREADY and MSG_CLOSEDSREQ came through the callback.
    EXPECT_GE(road->Delivered() - delivered, 1u) << ModeName(mode);
    // The capability containers the engine sent are the manager's blocks.
    EXPECT_GT(road->Allocated(), allocated) << ModeName(mode);
    EXPECT_EQ(road->BlocksLeft(), 0) << ModeName(mode);
    params.FreeResources();
  }
  EXPECT_EQ(road->Refused(), 0u);
  EXPECT_GT(road->Twain2Sources(), 0u);
  for (const std::string& line : env.ManagerLogLines()) {
    EXPECT_EQ(line.find("opened the manager"), std::string::npos) << "TWAIN_32.DLL took part";
  }
}

TEST_F(StandardManagerTest, TraceAndImageAreThoseOfTheOwnManager) {
  if (road) GTEST_SKIP() << "the comparison needs the own manager first";
  UseProfile("");
  for (Mode mode : {Mode::native, Mode::buffered, Mode::file}) {
    road.reset();
    KVGlobalSettings().SetTwainStandardManager(false);
    const std::vector<std::string> own = TracedScan(mode);
    road.emplace(env);
    const std::vector<std::string> standard = TracedScan(mode);
    ASSERT_EQ(standard.size(), own.size()) << ModeName(mode);
    for (size_t i = 0; i < own.size(); ++i) {
      ASSERT_EQ(standard[i], own[i]) << ModeName(mode) << ", entry " << i;
    }
    EXPECT_GE(road->Delivered(), 1u) << "the stand-in was not the manager";
  }
}

TEST_F(StandardManagerTest, OurManagerStaysFirstUnlessTheSettingsAskOtherwise) {
  const StandardManagerRoad standard(env);
  UseProfile("");
  KVGlobalSettings().SetTwainStandardManager(false);
  Scan(Mode::native);
  ASSERT_TRUE(Acquire());
  const std::vector<std::string> log = env.ManagerLogLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("opened the manager") != std::string::npos;
  })) << "TWAIN_32.DLL did not take part";
  EXPECT_EQ(standard.Allocated(), 0u);
}

TEST(StandardManagerMissingTest, WithoutTwain32TheStandardManagerIsTaken) {
  const SettingsRestorer settings;
  TwainTestEnvironment env(TwainEnvironmentOptions{false});
  const StandardManagerRoad road(env);
  KVGlobalSettings().SetTwainStandardManager(false);
  env.AddProfile("device.profile", std::string("product_name = ") + kDevice + "\n");
  TKVTwainParams params(nullptr);
  EXPECT_TRUE(params.SelectSourceByName(kDevice));
  params.FreeResources();
  EXPECT_NE(road.AppGroups() & twain::DF_APP2, 0u);
}

// The scripted source is a TWAIN 1.x source of the Linux kind: no entry
// points, its own notices posted to the window, its blocks fixed.
TEST_F(ScriptedSourceTest, ScansInEveryModeOnTheStandardManager) {
  if (!road) road.emplace(env);
  for (Transfer mode : {Transfer::native, Transfer::buffered, Transfer::file}) {
    Script("width = 40\nlength = 12\nbits = 24\nstrip = 6 120 40 12 0 0 1440\n");
    Use(mode);
    bitmap = TKVBitmap();
    ASSERT_TRUE(Acquire(true)) << testing::PrintToString(trace.Entries());
    EXPECT_EQ(bitmap.Width(), 40);
    EXPECT_EQ(bitmap.Height(), 12);
    ExpectWalkedDown();
    params.FreeResources();
  }
  EXPECT_EQ(road->Twain2Sources(), 0u);
  EXPECT_EQ(road->BlocksLeft(), 0);
}

}  // namespace
}  // namespace korvel::test
