// The table's rows for a device that checks its own values: present only
// while the device offers them, allowed values in the shape of the device's
// constraint, and a set the device takes exactly, rounds or refuses.
#include "sources/kit/capability_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "win/memory.h"

namespace korvel::test {
namespace {

using namespace twain;
using korvel::source::Applied;
using korvel::source::CapValue;
using korvel::source::Choices;
using korvel::source::Container;
using korvel::source::Shape;

// A device whose level comes in tens from 0 to 100, present with its option.
struct Device {
  bool hasLevel = true;
  bool levelsListed = false;  // a list of levels instead of a range
  // Also the default: a reset takes its value from a fresh Device.
  double level = 50;
};

using Row = korvel::source::CapabilityRow<Device>;

Row LevelRow() {
  Row row{ICAP_BRIGHTNESS,
          TWTY_FIX32,
          Shape::range,
          [](const Device& d) {
            // The list includes 50, the device's starting level, so the current value has an index
            // in the enumeration.
            if (d.levelsListed) return Choices{{0, 50, 100}, 0, 0, 1, Shape::enumeration};
            return Choices{{}, 0, 100, 10};
          },
          [](const Device& d) {
            return CapValue{d.level, {}};
          },
          {},
          {}};
  row.active = [](const Device& d) { return d.hasLevel; };
  // A refusal returns before the level is touched. Otherwise the level goes to the nearest ten,
  // and the answer tells whether that changed the value: 70 stays 70 and is exact, 64 becomes 60
  // and is rounded, 35 becomes 40 because std::round takes halves away from zero.
  row.apply = [](Device& d, const CapValue& v) {
    if (v.number < 0 || v.number > 100) return Applied::refused;
    d.level = std::round(v.number / 10) * 10;
    return d.level == v.number ? Applied::exact : Applied::rounded;
  };
  return row;
}

class DeviceRowTest : public ::testing::Test {
 protected:
  // Returns the return code and leaves the condition code in fCondition for the test to look at.
  // The container sent stays the caller's, so it is freed here whether or not the set succeeded.
  TW_UINT16 Set(const Container& c) {
    TW_CAPABILITY capability{ICAP_BRIGHTNESS, c.conType,
                             korvel::source::BuildContainer(fMemory, c)};
    const auto reply = fTable.Answer(MSG_SET, capability);
    GlobalFree(static_cast<HGLOBAL>(capability.hContainer));
    fCondition = reply.cc;
    return reply.rc;
  }
  // Serves every message that answers with a container, a reset and a support query included. Any
  // code but success gives nullopt, with the reason in fCondition.
  std::optional<Container> Get(TW_UINT16 cap, TW_UINT16 msg) {
    TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
    const auto reply = fTable.Answer(msg, capability);
    fCondition = reply.cc;
    if (reply.rc != TWRC_SUCCESS) return std::nullopt;
    // The values have to be read out before the handle is freed.
    auto c = korvel::source::ReadContainer(fMemory, capability);
    GlobalFree(static_cast<HGLOBAL>(capability.hContainer));
    return c;
  }

  korvel::source::EntryPoints fMemory;
  Device fDevice;
  // Declared after fMemory and fDevice because its initialiser uses both. The table works on
  // fDevice itself, so a test can change the device and see the table follow; the last argument
  // supplies the defaults for a reset.
  korvel::source::CapabilityTable<Device> fTable{
      fMemory, {LevelRow()}, fDevice, [] { return Device{}; }};
  TW_UINT16 fCondition = TWCC_SUCCESS;
};

TEST_F(DeviceRowTest, TheDeviceTakesRoundsOrRefusesAndTheCurrentValueIsReadBack) {
  struct Case {
    Container sent;
    TW_UINT16 rc;
    double current;
  };
  // From a range or an enumeration the device gets the current value: 35 of the range, rounded to
  // 40, and 90 of the list, not its default 20.
  const Case cases[] = {
      {Container::One(TWTY_FIX32, 70), TWRC_SUCCESS, 70},
      {Container::One(TWTY_FIX32, 64), TWRC_CHECKSTATUS, 60},
      {Container::One(TWTY_FIX32, 250), TWRC_FAILURE, 50},
      // Outside the range the table offers, yet the device's to judge.
      {Container::One(TWTY_FIX32, 100.5), TWRC_FAILURE, 50},
      {Container::Range(TWTY_FIX32, 0, 100, 10, 35, 50), TWRC_CHECKSTATUS, 40},
      {Container::Enumeration(TWTY_FIX32, {20, 90}, 90, 20), TWRC_SUCCESS, 90},
  };
  for (const Case& c : cases) {
    // Each case starts from 50, so a refused set shows as a level still at 50.
    fDevice.level = 50;
    EXPECT_EQ(Set(c.sent), c.rc) << c.sent.conType << " " << c.current;
    if (c.rc == TWRC_FAILURE) {
      EXPECT_EQ(fCondition, TWCC_BADVALUE);
    }
    EXPECT_EQ(fDevice.level, c.current);
    const auto now = Get(ICAP_BRIGHTNESS, MSG_GETCURRENT);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->items.at(0).number, c.current);
  }
  // Two items have the indexes 0 and 1, so index 2 points at no value and the set must fail before
  // any reaches the device.
  Container missing = Container::Enumeration(TWTY_FIX32, {20, 90}, 90, 20);
  missing.currentIndex = 2;
  EXPECT_EQ(Set(missing), TWRC_FAILURE);
  EXPECT_EQ(fCondition, TWCC_BADVALUE);
}

TEST_F(DeviceRowTest, ARowIsThereOnlyWhileTheDeviceOffersIt) {
  ASSERT_TRUE(Get(ICAP_BRIGHTNESS, MSG_GET));
  // The brightness row and CAP_SUPPORTEDCAPS itself; the latter is all that remains once the level
  // is gone.
  EXPECT_EQ(fTable.SupportedCaps().items.size(), 2u);
  fDevice.hasLevel = false;
  for (const TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_QUERYSUPPORT, MSG_RESET}) {
    EXPECT_FALSE(Get(ICAP_BRIGHTNESS, msg)) << msg;
    EXPECT_EQ(fCondition, TWCC_CAPUNSUPPORTED) << msg;
  }
  EXPECT_EQ(Set(Container::One(TWTY_FIX32, 70)), TWRC_FAILURE);
  EXPECT_EQ(fCondition, TWCC_CAPUNSUPPORTED);
  // The set of 70 must not get through to a device whose row is inactive.
  EXPECT_EQ(fDevice.level, 50);
  const Container supported = fTable.SupportedCaps();
  ASSERT_EQ(supported.items.size(), 1u);
  EXPECT_EQ(supported.items[0].number, CAP_SUPPORTEDCAPS);
  EXPECT_TRUE(fTable.CurrentValues().empty());
}

TEST_F(DeviceRowTest, TheDevicesConstraintGivesTheContainersShape) {
  auto range = Get(ICAP_BRIGHTNESS, MSG_GET);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->conType, TWON_RANGE);
  EXPECT_EQ(range->maxValue, 100);
  EXPECT_EQ(range->stepSize, 10);
  // The same row now answers with a list: the shape follows the device's state at each call and is
  // not fixed when the table is built.
  fDevice.levelsListed = true;
  const auto listed = Get(ICAP_BRIGHTNESS, MSG_GET);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->conType, TWON_ENUMERATION);
  ASSERT_EQ(listed->items.size(), 3u);
  EXPECT_EQ(listed->items[listed->currentIndex].number, 50);
  const auto support = Get(ICAP_BRIGHTNESS, MSG_QUERYSUPPORT);
  ASSERT_TRUE(support);
  EXPECT_NE(static_cast<int>(support->items.at(0).number) & 0x0002, 0) << "settable";
}

// The default has to arrive in both places, the reply and the device, which moves from 80 back to
// 50.
TEST_F(DeviceRowTest, AResetHandsTheDefaultToTheDevice) {
  fDevice.level = 80;
  const auto reset = Get(ICAP_BRIGHTNESS, MSG_RESET);
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->currentValue, 50);
  EXPECT_EQ(fDevice.level, 50);
}

}  // namespace
}  // namespace korvel::test
