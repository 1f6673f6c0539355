// The SANE devices as sources of the manager, next to the virtual scanner's:
// their identities, opening and closing, and a device another application holds.
#include <chrono>
#include <cstring>
#include <thread>

#include "sane_fixture.h"
#include "win/module.h"

namespace korvel::test {
namespace {

using namespace twain;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SaneListingTest : public SaneSourceTest {};

// Reads at most size bytes, so an identity field filled to its last byte without a terminator is
// not read past its end.
std::string Text(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

TEST_F(SaneListingTest, EverySaneDeviceIsASourceNextToTheVirtualScanner) {
  fEnv.AddProfile("demo.profile", "product_name = Demo Flatbed\n");
  Configure();
  OpenManager();
  std::vector<std::string> names;
  for (const TW_IDENTITY& source : ListSources()) {
    const std::string name = Text(source.ProductName, sizeof source.ProductName);
    names.push_back(name);
    // A missing device would simply skip these checks, so the searches after the loop are what
    // prove that both are listed.
    if (name == kFirstDevice || name == kSecondDevice) {
      EXPECT_EQ(Text(source.Manufacturer, sizeof source.Manufacturer), "Noname");
      EXPECT_EQ(Text(source.ProductFamily, sizeof source.ProductFamily), "virtual device");
      // The mask lets the source announce further groups; only the image group has to be among
      // them.
      EXPECT_EQ(source.SupportedGroups & DG_IMAGE, TW_UINT32{DG_IMAGE});
    }
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "Demo Flatbed"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), kFirstDevice), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), kSecondDevice), names.end());
}

TEST_F(SaneListingTest, WithoutABackendNoSaneSourceIsListedAndTheLogSaysSo) {
  OpenManager();
  for (const TW_IDENTITY& source : ListSources()) {
    EXPECT_EQ(std::string(source.ProductName).find("Noname"), std::string::npos);
  }
  // The line with a count of 0 shows that the library was asked and answered, which an empty list
  // alone would not tell from a library that failed to load.
  const auto log = ManagerLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "korvel_sane: listed 0 SANE device(s)"), log.end());
}

// One scan lists the sources several times within seconds; the backends of
// a real machine can take seconds for each listing.
TEST_F(SaneListingTest, AListingJustTakenAnswersTheAsksThatFollowItUntilItAges) {
  Configure();
  // Counts the listings really taken: a fresh one writes this line to the log, while a reused one
  // leaves the count as it was.
  const auto listings = [this] {
    const auto log = ManagerLog();
    return std::count(log.begin(), log.end(), "korvel_sane: listed 2 SANE device(s)");
  };
  fEnv.SetVariable("KORVEL_SANE_FRESH_MS", "600000");
  OpenManager();
  ListSources();
  const auto first = listings();
  // Opening the manager may already list the devices, so the exact number is left open and the
  // later checks count from it.
  EXPECT_GE(first, 1);
  ListSources();
  EXPECT_EQ(listings(), first);
  // The manager stays open here, so the new value must take effect on the next listing; with 0 the
  // kept listing is stale at once and exactly one more is taken.
  fEnv.SetVariable("KORVEL_SANE_FRESH_MS", "0");
  ListSources();
  EXPECT_EQ(listings(), first + 1);
}

TEST_F(SaneListingTest, EachDeviceOpensAndClosesWithItsIdentity) {
  Configure();
  OpenManager();
  // Opening the second device also shows that closing the first left the library usable.
  for (const char* name : {kFirstDevice, kSecondDevice}) {
    ASSERT_EQ(OpenSource(name), TWRC_SUCCESS) << name;
    EXPECT_EQ(Text(fSource.ProductName, sizeof fSource.ProductName), name);
    EXPECT_EQ(Text(fSource.Manufacturer, sizeof fSource.Manufacturer), "Noname");
    CloseSource();
  }
}

TEST_F(SaneListingTest, ADeviceAnotherApplicationHoldsIsRefusedWithItsReason) {
  Open();
  TW_IDENTITY other = fApp;
  std::strcpy(other.ProductName, "Second application");
  // The copy carries the Id the manager gave the first application; 0 makes it a newcomer that
  // gets its own.
  other.Id = 0;
  ASSERT_EQ(fManager->Entry()(&other, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &fWindow),
            TWRC_SUCCESS);
  TW_IDENTITY source{};
  std::strcpy(source.ProductName, kFirstDevice);
  EXPECT_EQ(fManager->Entry()(&other, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source),
            TWRC_FAILURE);
  TW_STATUS status{};
  // With no destination the question goes to the manager. It comes straight after the refusal,
  // because the condition code belongs to the last failed call.
  EXPECT_EQ(fManager->Entry()(&other, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status),
            TWRC_SUCCESS);
  EXPECT_EQ(status.ConditionCode, TWCC_MAXCONNECTIONS);
  EXPECT_EQ(fManager->Entry()(&other, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &fWindow),
            TWRC_SUCCESS);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// A manager that takes one source per library asks DS_Entry for its identity
// before opening it; ours lists the devices because the library says it does.
// At once, before any device is known: "SANE scanners"; once the listing
// it started ends, the first device, which is kept for the next process.
TEST_F(SaneListingTest, TheLibraryAnswersItsIdentityBeforeOpeningAndSaysItListsDevices) {
  Configure();
  HMODULE library = LoadLibraryA((fEnv.SourcesDirectory() + "/korvel_sane.ds").c_str());
  ASSERT_NE(library, nullptr);
  EXPECT_NE(GetProcAddress(library, "KorvelListsDevices"), nullptr);
  auto entry = reinterpret_cast<DSENTRYPROC>(GetProcAddress(library, "DS_Entry"));
  ASSERT_NE(entry, nullptr);
  const auto identify = [&] {
    TW_IDENTITY identity{};
    EXPECT_EQ(entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity), TWRC_SUCCESS);
    return Text(identity.ProductName, sizeof identity.ProductName);
  };
  EXPECT_EQ(identify(), "SANE scanners");
  std::string later;
  for (int attempt = 0; attempt < 100 && later != kFirstDevice; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    later = identify();
  }
  EXPECT_EQ(later, kFirstDevice);
  EXPECT_NE(KnownSaneDevices(fEnv).find("test:0\tNoname\tfrontend-tester\tvirtual device\n"),
            std::string::npos)
      << KnownSaneDevices(fEnv);
  FreeLibrary(library);
}

}  // namespace
}  // namespace korvel::test
