// Raw device strings: writing, reading, the shape test and the device kinds
// that TWAIN product names suggest.
#include "acquire/raw_device_string.h"

#include <gtest/gtest.h>

#include <string>

#include "rtl/exceptions.h"

namespace {

// Each expected text is spelled out by hand, so a mistake in the writer cannot hide behind the
// same mistake in the reader.
struct SourceCase {
  TKVAcquireSource source;
  std::string text;
};

TEST(RawDeviceString, WritesEveryApiAndDeviceCode) {
  // The text has four parts joined by "||": name, location, API code, device code. The default
  // source still gets all four, with an empty name, location -1 and "---" for both codes.
  const SourceCase cases[] = {
      {TKVAcquireSource{}, "||-1||---||---"},
      {TKVAcquireSource{kvaTwain, 2, "Flatbed Scanner", kvadScanner},
       "Flatbed Scanner||2||TWN||SCN"},
      {TKVAcquireSource{kvaWIA, 0, "Phone", kvadCamera}, "Phone||0||WIA||CAM"},
      {TKVAcquireSource{kvaDCIM, 1, "Card", kvadDrive}, "Card||1||DCM||DRV"},
      {TKVAcquireSource{kvaDCIM, 3, "Device", kvadDevice}, "Device||3||DCM||DEV"},
  };
  for (const SourceCase& c : cases) EXPECT_EQ(RawDeviceStrFromSource(c.source), c.text);
}

TEST(RawDeviceString, ReadsWhatItWrites) {
  // Location 11 covers a number of two digits, and "Odd" shows that an unknown device kind
  // survives as long as the API is known.
  const TKVAcquireSource sources[] = {
      {kvaTwain, 2, "Flatbed Scanner", kvadScanner},
      {kvaWIA, 0, "Phone", kvadCamera},
      {kvaDCIM, 11, "Card", kvadDrive},
      {kvaDCIM, 3, "Device", kvadDevice},
      {kvaTwain, 0, "Odd", kvadUnknown},
  };
  for (const TKVAcquireSource& s : sources)
    EXPECT_EQ(SourceFromRawDeviceStr(RawDeviceStrFromSource(s)), s) << s.Name;
}

TEST(RawDeviceString, ReadsCodesInAnyCase) {
  EXPECT_EQ(SourceFromRawDeviceStr("Scanner||0||twn||scn"),
            (TKVAcquireSource{kvaTwain, 0, "Scanner", kvadScanner}));
  EXPECT_EQ(SourceFromRawDeviceStr("Cam||4||Wia||cAm"),
            (TKVAcquireSource{kvaWIA, 4, "Cam", kvadCamera}));
  // An unrecognised device code is no error: the rest of the source is read and its kind is
  // unknown.
  EXPECT_EQ(SourceFromRawDeviceStr("X||1||TWN||XYZ").DeviceType, kvadUnknown);
}

TEST(RawDeviceString, GivesTheEmptySourceWithoutAKnownApi) {
  // The API code is judged before the location: "x" is no integer, yet with "---" as the API the
  // result is the empty source and no exception.
  const std::string texts[] = {"", "||-1||---||---", "Scanner||x||---||SCN",
                               "Scanner||0||ABC||SCN"};
  for (const std::string& text : texts)
    EXPECT_EQ(SourceFromRawDeviceStr(text), TKVAcquireSource{}) << text;
}

TEST(RawDeviceString, RefusesMalformedStrings) {
  const std::string texts[] = {
      "Scanner||x||TWN||SCN",  // the location is not an integer
      "Scanner||||TWN||SCN",   // no location at all
      "Scanner0||TWN||SCN",    // no separator before the location
      "short",
      "A||B||2||TWN||SCN",  // a name with "||" is cut at its first "||"
  };
  for (const std::string& text : texts) {
    // A plain try block is used because the message is checked as well as the type. An exception
    // of another type escapes and fails the test.
    try {
      SourceFromRawDeviceStr(text);
      ADD_FAILURE() << "no error for " << text;
    } catch (const EKVException& e) {
      EXPECT_STREQ(e.what(), "Invalid Raw Device String") << text;
    }
  }
}

// The writer does not escape a "||" inside the name. On reading, the name ends at "A" and "B||7"
// is left where an integer should be, hence the exception.
TEST(RawDeviceString, NameWithSeparatorDoesNotSurviveTheRoundTrip) {
  const TKVAcquireSource source{kvaTwain, 7, "A||B", kvadScanner};
  EXPECT_EQ(RawDeviceStrFromSource(source), "A||B||7||TWN||SCN");
  EXPECT_THROW(SourceFromRawDeviceStr(RawDeviceStrFromSource(source)), EKVException);
  // The location part is not what the shape test looks at.
  EXPECT_TRUE(IsRawDeviceStr("A||B||7||TWN||SCN"));
}

// Both codes are three characters wide, so a well-shaped text ends in ten characters such as
// "||TWN||SCN". A single bar in either place shifts a separator and fails the test, as in
// "0|TWN||SCN". The length limit applies even if those ten characters fit.
TEST(RawDeviceString, ShapeTestLooksAtTheSeparatorsAroundTheApiCode) {
  const std::pair<std::string, bool> cases[] = {
      {"||-1||---||---", true},       {"Scanner||x||TWN||SCN", true},
      {"x||TWN||SCN", false},  // 11 characters
      {"ab||TWN||SCN", true},  // 12 characters; no location part needed
      {"Scanner||0||TWN|SCN", false}, {"Scanner||0|TWN||SCN", false},
      {"Flatbed Scanner", false},     {"", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(IsRawDeviceStr(text), expected) << text;
}

TEST(RawDeviceString, DeviceKindFollowsTheProductName) {
  // "flatbed scan" shows that part of a word in lower case is enough, while "Flatbed" alone
  // suggests nothing.
  const std::pair<std::string, TKVAcquireDeviceType> cases[] = {
      {"Camera Scanner", kvadScanner},  // the scanner test comes first
      {"Webcam Driver", kvadCamera},   {"Flatbed", kvadUnknown},
      {"flatbed scan", kvadScanner},   {"", kvadUnknown},
  };
  for (const auto& [name, type] : cases)
    EXPECT_EQ(korvel::acquire::DeviceTypeFromTwainName(name), type) << name;
}

}  // namespace
