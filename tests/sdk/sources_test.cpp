// Listing the sources, what each offers, and finding one by name.
#include <gtest/gtest.h>

#include <algorithm>

#include "sdk_fixture.h"

namespace korvel::test {
namespace {

using SourcesTest = SdkFixture;

TEST_F(SourcesTest, ListGivesEachSourcesIdentityInTheManagersOrder) {
  // Only the first profile names a manufacturer and a family. The second leaves both out, so the
  // values expected of it further down are the virtual scanner's defaults.
  AddScanner("Alpha Flatbed", "manufacturer = Acme\nproduct_family = Flat Line\n");
  AddScanner("Beta Office", "version_info = 2.5\n");
  const std::vector<SourceInfo> sources = ListSources();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].Name, "Alpha Flatbed");
  EXPECT_EQ(sources[0].Manufacturer, "Acme");
  EXPECT_EQ(sources[0].Family, "Flat Line");
  EXPECT_FALSE(sources[0].Capabilities.has_value()) << "no source opened for a plain list";
  EXPECT_EQ(sources[1].Name, "Beta Office");
  EXPECT_EQ(sources[1].Manufacturer, "Korvel");
  EXPECT_EQ(sources[1].Family, "Virtual Scanner");
  EXPECT_EQ(sources[1].Version, "2.5");
}

// An empty list is a normal answer, but asking for the default source or for one by name has
// nothing to return and throws.
TEST_F(SourcesTest, NoSourceGivesAnEmptyListAndADeviceErrorWhereOneIsNeeded) {
  EXPECT_TRUE(ListSources().empty());
  EXPECT_THROW(DefaultSource(), DeviceError);
  EXPECT_THROW(MatchSource("anything"), DeviceError);
}

TEST_F(SourcesTest, CapabilitiesAreWhatTheProfileOffers) {
  // The profile puts gray before rgb, yet the colour mode is expected first, so the order of Modes
  // is not the profile's. Its depths are per pixel and those in Modes per sample: 24 for rgb comes
  // back as 8.
  AddScanner("Office",
             "resolutions = 75, 150, 300\nresolution = 150\npixel_types = gray, "
             "rgb\nbit_depths_gray = 8, 16\n"
             "bit_depths_rgb = 24\nfeeder = yes\nduplex = 1pass\nglass_size = 8, 10\n");
  AddScanner("Ranged", "resolution_range = 50, 1200, 1\nresolution = 100\npixel_types = bw\n");
  // The argument true asks for the capabilities too, which the plain list leaves unset.
  const std::vector<SourceInfo> sources = ListSources(true);
  ASSERT_EQ(sources.size(), 2u);
  ASSERT_TRUE(sources[0].Capabilities.has_value());
  const SourceCapabilities& office = *sources[0].Capabilities;
  // A source offers its resolutions as a list or as a range: Office fills Values and leaves Range
  // unset, while Ranged sets Range with its limits and step.
  EXPECT_EQ(office.XResolutions.Values, (std::vector<double>{75, 150, 300}));
  EXPECT_FALSE(office.XResolutions.Range.has_value());
  ASSERT_EQ(office.Modes.size(), 2u);
  EXPECT_EQ(office.Modes[0].Mode, ColorMode::Color);
  EXPECT_EQ(office.Modes[0].Depths, (std::vector<int>{8}));
  EXPECT_EQ(office.Modes[1].Mode, ColorMode::Gray);
  EXPECT_EQ(office.Modes[1].Depths, (std::vector<int>{8, 16}));
  EXPECT_TRUE(office.Feeder);
  EXPECT_TRUE(office.Duplex);
  // The profile's glass size is in inches: 8 x 10 becomes 203.2 x 254 mm, compared with a small
  // tolerance for the conversion.
  EXPECT_NEAR(office.WidthMm, 8 * kMmPerInch, 0.01);
  EXPECT_NEAR(office.HeightMm, 10 * kMmPerInch, 0.01);

  const SourceCapabilities& ranged = *sources[1].Capabilities;
  ASSERT_TRUE(ranged.XResolutions.Range.has_value());
  EXPECT_EQ(ranged.XResolutions.Range->Min, 50);
  EXPECT_EQ(ranged.XResolutions.Range->Max, 1200);
  EXPECT_EQ(ranged.XResolutions.Range->Step, 1);
  ASSERT_EQ(ranged.Modes.size(), 1u);
  EXPECT_EQ(ranged.Modes[0].Mode, ColorMode::Lineart);
  EXPECT_EQ(ranged.Modes[0].Depths, (std::vector<int>{1}));
  EXPECT_FALSE(ranged.Feeder);
  EXPECT_FALSE(ranged.Duplex);
}

TEST_F(SourcesTest, SourceThatCannotBeOpenedIsListedWithoutCapabilitiesAndScansNothing) {
  AddScanner("Broken", "fail_open = yes\n");
  AddScanner("Working");
  // The source that fails stands first, which shows that its failure does not end the listing: the
  // one after it still gets its capabilities.
  const std::vector<SourceInfo> sources = ListSources(true);
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_FALSE(sources[0].Capabilities.has_value());
  EXPECT_TRUE(sources[1].Capabilities.has_value());
  EXPECT_THROW(SourceInfoOf("Broken"), DeviceError);
  ScanOptions options;
  options.Source = "Broken";
  try {
    ScanJob(options).Run([](Page&&) {});
    ADD_FAILURE() << "scanned";
  } catch (const DeviceError& e) {
    // rfind with position 0 can match only at the start, so this checks how the message begins and
    // leaves its ending free.
    EXPECT_EQ(std::string(e.what()).rfind("device 'Broken' cannot be opened", 0), 0u) << e.what();
  }
}

TEST_F(SourcesTest, NamesMatchExactlyThenByUniquePrefixThenByUniqueSubstring) {
  AddScanner("Office");
  AddScanner("Office Pro");
  AddScanner("Photo Flatbed");
  struct Case {
    std::string asked;
    std::string found;  // empty: a DeviceError with these candidates
    std::vector<std::string> candidates;
  };
  // "Office" is also a prefix of "Office Pro", but the exact match wins. "Flat" starts no name and
  // is found inside one. "Off" starts two names, so only those two are candidates; "e" occurs in
  // all three. "Nothing" matches none, and then all the sources are offered.
  const std::vector<Case> cases{
      {"Office", "Office", {}},
      {"Office P", "Office Pro", {}},
      {"Flat", "Photo Flatbed", {}},
      {"Off", "", {"Office", "Office Pro"}},
      {"e", "", {"Office", "Office Pro", "Photo Flatbed"}},
      {"Nothing", "", {"Office", "Office Pro", "Photo Flatbed"}},
  };
  for (const Case& c : cases) {
    // An empty found marks a case that must throw; the others are settled here and skip the try
    // block.
    if (!c.found.empty()) {
      EXPECT_EQ(MatchSource(c.asked), c.found) << c.asked;
      continue;
    }
    try {
      MatchSource(c.asked);
      ADD_FAILURE() << c.asked << " matched";
    } catch (const DeviceError& e) {
      std::vector<std::string> candidates = e.Candidates();
      // Sorted before comparing, so the test does not depend on the order in which the candidates
      // are reported.
      std::sort(candidates.begin(), candidates.end());
      EXPECT_EQ(candidates, c.candidates) << c.asked;
      for (const std::string& name : c.candidates)
        EXPECT_NE(std::string(e.what()).find("'" + name + "'"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace korvel::test
