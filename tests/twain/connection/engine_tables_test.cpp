/*
 * Pins the wording of the engine's lookups from number to text, for condition codes, return codes
 * and capability names. The table tests compare whole strings, so a reworded text or a shifted
 * entry fails here. A number without an entry is expected to come back inside a fallback text, in
 * decimal for the two code tables and as a dollar sign with four upper-case hex digits for
 * capabilities. The last test relies on that dollar sign to tell named codes from unnamed ones.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "twain/capabilities/capability_names.h"
#include "twain/connection/condition_text.h"

namespace {

struct ConditionCase {
  uint16_t number;
  std::string text;
};

TEST(ConditionTextTest, TableAndUnknownNumbers) {
  // 7 and 8 have no entry although 11 has one, and 22 is the first number past the pair 20 and 21,
  // which share a text. 65535 shows that the number is printed unsigned; read as a signed 16-bit
  // value it would be -1.
  const ConditionCase cases[] = {
      {0, "Operation worked"},
      {1, "General failure. Unload Source immediately"},
      {6,
       "Capability not supported by Source or operation (get, set) is not supported on "
       "capability, or capability had dependencies on other capabilities and cannot be "
       "operated upon at this time"},
      {7, "Unknown Condition 7"},
      {8, "Unknown Condition 8"},
      {11, "Illegal operation for current Source Manager Source state"},
      {15,
       "Capability has dependencies on other capabilities and cannot be operated upon at "
       "this time"},
      {20, "Transfer failed because of a feeder error"},
      {21, "Transfer failed because of a feeder error"},
      {22, "Unknown Condition 22"},
      {65535, "Unknown Condition 65535"},
  };
  for (const ConditionCase& c : cases) EXPECT_EQ(KVTW_ConditionText(c.number), c.text) << c.number;
}

TEST(ReturnCodeTextTest, TableAndUnknownCodes) {
  const ConditionCase cases[] = {
      {1, "Operation failed"},
      {2, "Operation partially succeeded; check the status"},
      {3, "Operation cancelled"},
      {7, "No more items in the list"},
      {11, "Scanner is locked"},
      {12, "Unknown Return Code 12"},
      {65535, "Unknown Return Code 65535"},
  };
  for (const ConditionCase& c : cases) EXPECT_EQ(KVTW_ReturnCodeText(c.number), c.text) << c.number;
}

struct NameCase {
  uint16_t code;
  std::string name;
};

TEST(CapabilityNameTest, NamedAndUnnamedCodes) {
  const NameCase cases[] = {
      {0x0001, "Cap_XferCount"},
      {0x1000, "Cap_Author"},
      {0x100d, "Cap_PaperDetectAble"},
      {0x1050, "Cap_ImageAddressEnabled"},
      {0x0100, "Icap_Compression"},
      {0x0103, "Icap_XferMech"},
      {0x1118, "Icap_XResolution"},
      {0x1146, "Icap_FlashUsed2"},
      {0x1161, "Icap_JPEGSubSampling"},
      {0x1202, "Acap_XferMech"},
      {0x8001, "$8001"},
      {0x0000, "$0000"},
      {0x100c, "$100C"},
      {0xabcd, "$ABCD"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(KVTW_CapabilityName(c.code), c.name) << c.code;
}

TEST(CapabilityNameTest, EveryCodeOfTheRangeHasAtMostOneNameAnd165AreNamed) {
  std::set<std::string> names;
  int named = 0;
  // The counter is wider than the codes on purpose: a uint16_t would wrap from 0xFFFF to 0 and the
  // loop would never end.
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    const std::string name = KVTW_CapabilityName(static_cast<uint16_t>(code));
    if (name[0] == '$') continue;
    ++named;
    // insert reports false when the name is already in the set, so two codes sharing a name fail
    // here.
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  EXPECT_EQ(named, 165);
}

}  // namespace
