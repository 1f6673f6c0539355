// Faults the built manager never shows, through a stand-in TWAIN_32.DLL:
// a manager that cannot be opened, one that throws, chosen return codes, and
// what the application identity looks like when it arrives.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine_test_support.h"
#include "rtl/exceptions.h"
#include "twain/connection/connection.h"
#include "twain/parameters/twain_params.h"
#include "twain/source_list/source_ops.h"
#include "twain_test_environment.h"
#include "win/fpu.h"
#include "win/memory.h"
#include "win/module.h"
#include "win/window.h"

namespace korvel::test {
namespace {

class FakeManagerTest : public ::testing::Test {
 protected:
  FakeManagerTest() { std::filesystem::copy_file(FAKE_MANAGER, env.ManagerPath()); }
  // Runs before the members are destroyed, so the library is released while its directory still
  // exists. Dropping the variable keeps one test's mode out of the next.
  void TearDown() override {
    unsetenv("KORVEL_FAKE_DSM");
    KVTW_FreeResources(&shared, nullptr);
  }
  // Replaces a mode set earlier. Tests also switch it after Load, between calls into the library
  // already loaded.
  static void SetMode(const char* mode) { setenv("KORVEL_FAKE_DSM", mode, 1); }

  // A record at state 2 on the stand-in manager.
  void Load(TGrec& grec) {
    KVTW_InitGrec(grec);
    grec.PTwainShared = &shared;
    ASSERT_TRUE(KVTW_LoadSourceManager(grec));
  }
  // The library must be loaded first, and T must match the exported function's real signature,
  // since the cast checks nothing.
  template <typename T>
  T Export(const char* name) {
    return reinterpret_cast<T>(GetProcAddress(shared.hDSMLib, name));
  }
  unsigned int MaskSeenByManager() { return Export<unsigned int (*)()>("FakeManagerLastMask")(); }

  // Declared first and so destroyed last: the settings go back after the other members are gone,
  // whatever options a test included.
  SettingsRestorer settings;
  TwainTestEnvironment env{TwainEnvironmentOptions{.withManager = false}};
  TraceCapture trace;
  TKVTwainShared shared;
};

HWND MakeWindow(const char* title) {
  return CreateWindowExA(0, "STATIC", title, WS_POPUPWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                         nullptr, nullptr);
}

// Both dialog paths must raise the same error, leave the name alone, clear the inside-TWAIN flag
// and give the active window back.
TEST_F(FakeManagerTest, ManagerThatCannotBeOpenedRaisesAndRestores) {
  SetMode("refuse-open");
  const HWND active = MakeWindow("active");
  const HWND calling = MakeWindow("calling");
  for (bool ownProxy : {false, true}) {
    // Takes effect from the second round and stays on for the call after the loop; the fixture's
    // restorer removes it.
    if (ownProxy) IncludeOption(kvtcModelessSelectSource);
    SetActiveWindow(active);
    std::string name = "unchanged";
    try {
      KVTW_SelectSource(name, &shared, calling, true);
      ADD_FAILURE() << "no exception";
    } catch (const EKVException& e) {
      EXPECT_STREQ(e.what(), "Twain device not found!");
    }
    EXPECT_EQ(name, "unchanged");
    EXPECT_FALSE(KVGlobalSettings().IsInsideTwain());
    EXPECT_EQ(GetActiveWindow(), active) << "own proxy " << ownProxy;
    // The library stays loaded on this path.
    EXPECT_NE(shared.hDSMLib, nullptr);
  }
  std::string name;
  // Starts as true so that the false checked below has to come from the call. With the last
  // argument false, the same refusal is returned instead of raised.
  bool chosen = true;
  EXPECT_NO_THROW(chosen = KVTW_SelectSource(name, &shared, calling, false));
  EXPECT_FALSE(chosen);
  DestroyWindow(calling);
  DestroyWindow(active);
}

TEST_F(FakeManagerTest, CallsRunMaskedAndPutTheMaskBackAlsoWhenTheyThrow) {
  TGrec grec;
  Load(grec);
  const unsigned int before = _controlfp(0, 0) & _MCW_EM;
  // Everything masked except division by zero. Because this differs from the full mask expected
  // during the call, a mask that was not put back would show; starting from the full mask would
  // hide it.
  const unsigned int partly = _MCW_EM & ~_EM_ZERODIVIDE;
  _controlfp(partly, _MCW_EM);
  for (const char* mode : {"", "throw"}) {
    SetMode(mode);
    const bool thrown = std::string(mode) == "throw";
    EXPECT_EQ(KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_STATUS, twain::MSG_GET, nullptr),
              !thrown);
    EXPECT_EQ(MaskSeenByManager(), _MCW_EM);
    EXPECT_EQ(_controlfp(0, 0) & _MCW_EM, partly);
    EXPECT_EQ(KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_STATUS, twain::MSG_GET, nullptr),
              !thrown);
    EXPECT_EQ(MaskSeenByManager(), _MCW_EM);
    EXPECT_EQ(_controlfp(0, 0) & _MCW_EM, partly);
  }
  // The control word outlives the test, so the mask found at the start is put back by hand.
  _controlfp(before, _MCW_EM);
}

TEST_F(FakeManagerTest, ExceptionsFromASourceAreTracedFromTheManagerDropped) {
  TGrec grec;
  Load(grec);
  SetMode("throw");
  // Drops what loading may have traced, as the check below wants no entries at all.
  trace.Restart();
  EXPECT_FALSE(KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_STATUS, twain::MSG_GET, nullptr));
  EXPECT_EQ(grec.rc, twain::TWRC_FAILURE);
  EXPECT_FALSE(grec.driverException);
  EXPECT_TRUE(trace.Entries().empty());

  // Comes after the manager call because the record is shared: this call sets driverException,
  // which the manager call has to leave false.
  EXPECT_FALSE(KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_STATUS, twain::MSG_GET, nullptr));
  EXPECT_EQ(grec.rc, twain::TWRC_FAILURE);
  EXPECT_TRUE(grec.driverException);
  EXPECT_TRUE(trace.Has("KVTW_DS : Exception -> fake manager fault"));
}

TEST_F(FakeManagerTest, SourceCallIsTracedWithItsTriplet) {
  TGrec grec;
  Load(grec);
  trace.Restart();
  int data = 0;
  KVTW_DS(grec, twain::DG_IMAGE, twain::DAT_IMAGEMEMXFER, twain::MSG_GET, &data);
  char expected[80];
  // Group, data type and message are right-aligned in widths 8, 5 and 5, so DG_IMAGE,
  // DAT_IMAGEMEMXFER and MSG_GET appear as 2, 103 (hex) and 1. The address has at least eight hex
  // digits.
  std::snprintf(expected, sizeof expected, "KVTW_DS : DSM_Entry(       2  103    1 %08lX)",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&data)));
  EXPECT_TRUE(trace.Has(expected)) << testing::PrintToString(trace.Entries());
}

struct ReplyCase {
  const char* mode;
  uint16_t DAT;
  bool recorded;
};

// Whether a reply counts as an error depends on the data type too: reply 1 is recorded for
// DAT_CAPABILITY but not for DAT_EVENT.
TEST_F(FakeManagerTest, OnlyRealFailuresOfSourceRequestsReachLastError) {
  TKVTwainParams params(nullptr);
  const ReplyCase cases[] = {
      {"reply=6", twain::DAT_CAPABILITY, false},  // TWRC_XFERDONE
      {"reply=1", twain::DAT_EVENT, false},
      {"reply=5", twain::DAT_EVENT, false},
      {"reply=1", twain::DAT_CAPABILITY, true},
  };
  for (const ReplyCase& c : cases) {
    TGrec grec;
    Load(grec);
    grec.TWParams = &params;
    // 99 is none of the replies used here, so finding it afterwards proves that the call wrote
    // nothing.
    params.LastError = 99;
    params.LastErrorStr = "untouched";
    SetMode(c.mode);
    trace.Restart();
    KVTW_DS(grec, twain::DG_CONTROL, c.DAT, twain::MSG_GET, nullptr);
    if (c.recorded) {
      EXPECT_EQ(params.LastError, 1);
      // No condition was asked for: the return code's own meaning.
      EXPECT_EQ(params.LastErrorStr, "Operation failed");
      EXPECT_TRUE(trace.Has("KVTW_DS : Operation failed"));
    } else {
      EXPECT_EQ(params.LastError, 99) << c.mode << " " << c.DAT;
      EXPECT_EQ(params.LastErrorStr, "untouched");
    }
  }
}

TEST_F(FakeManagerTest, IdentityTextsReachTheManagerCutAndZeroEnded) {
  TKVTwainParams params(nullptr);
  // Eight characters over the 32 that are kept, so the cut is visible in each field filled from
  // it.
  const std::string longText(40, 'x');
  // The parameters object keeps 32 characters; the slot would take 33.
  const std::string exact(32, 'y');
  params.SetAppVersionInfo(longText);
  params.SetAppManufacturer(exact);
  params.SetAppProductFamily("Family");
  params.SetAppProductName(longText + "z");
  params.SetLanguage(7);
  params.SetCountry(44);
  TGrec grec;
  Load(grec);
  grec.TWParams = &params;
  KVTW_SetAppIdentity(grec);
  ASSERT_TRUE(KVTW_OpenSourceManager(grec, nullptr));

  const twain::TW_IDENTITY& seen =
      *Export<const twain::TW_IDENTITY* (*)()>("FakeManagerLastOrigin")();
  // Takes the whole 34-byte slot rather than stopping at the first zero, so leftovers behind the
  // text would be noticed: 32 characters plus 2 zeros, or the 6 of "Family" plus 28.
  const auto field = [](const twain::TW_STR32& text) {
    return std::string(text, sizeof(twain::TW_STR32));
  };
  EXPECT_EQ(field(seen.Version.Info), std::string(32, 'x') + std::string(2, '\0'));
  EXPECT_EQ(field(seen.Manufacturer), exact + std::string(2, '\0'));
  EXPECT_EQ(field(seen.ProductFamily), "Family" + std::string(28, '\0'));
  EXPECT_EQ(field(seen.ProductName), std::string(32, 'x') + std::string(2, '\0'));
  EXPECT_EQ(seen.Version.Language, 7);
  EXPECT_EQ(seen.Version.Country, 44);
  EXPECT_EQ(seen.ProtocolMajor, 1);
  EXPECT_EQ(seen.ProtocolMinor, 9);
  EXPECT_EQ(twain::TW_UINT32{seen.SupportedGroups}, twain::DG_CONTROL | twain::DG_IMAGE);
}

struct CustomDataCase {
  const char* mode;
  std::string stored;
};

TEST_F(FakeManagerTest, SourceSettingsAreTakenOnlyWithinTheirBlock) {
  TKVTwainParams params(nullptr);
  // The first number is the size of the block, the second the length stated for it. With 8,3 only
  // three bytes are taken; with 2,8 the statement exceeds the block and the earlier settings
  // survive.
  const CustomDataCase cases[] = {
      {"custom=4,4", "cccc"}, {"custom=8,3", "ccc"},
      {"custom=2,8", "kept"},  // smaller than stated
      {"custom=4,0", "kept"}, {"custom-foreign", "kept"},
  };
  for (const CustomDataCase& c : cases) {
    TGrec grec;
    Load(grec);
    grec.TWParams = &params;
    // The parameters object serves all rounds, so each one starts again from the same four bytes.
    params.SourceSettings().Clear();
    params.SourceSettings().Write("kept", 4);
    // Counted after loading, so that only blocks handled by the request itself can change the
    // number.
    const SIZE_T handles = KorvelGlobalHandleCount();
    SetMode(c.mode);
    KVTW_GetCustomDSData(grec);
    const TMemoryStream& stream = params.SourceSettings();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), stream.Size()), c.stored)
        << c.mode;
    EXPECT_EQ(KorvelGlobalHandleCount(), handles) << c.mode << ": the block is freed once";
  }
}

TEST_F(FakeManagerTest, EmptySourceSettingsSendNothing) {
  TKVTwainParams params(nullptr);
  TGrec grec;
  Load(grec);
  grec.TWParams = &params;
  // The counter lives in the library, hence the lookup after Load; only the difference from this
  // reading matters.
  const auto calls = Export<unsigned (*)()>("FakeManagerCalls");
  const unsigned before = calls();
  KVTW_SetCustomDSData(grec);
  EXPECT_EQ(calls(), before);
  params.SourceSettings().Write("abc", 3);
  const SIZE_T handles = KorvelGlobalHandleCount();
  KVTW_SetCustomDSData(grec);
  // Three stored bytes lead to exactly one call, and the handle count shows that no block remains
  // from it.
  EXPECT_EQ(calls(), before + 1);
  EXPECT_EQ(KorvelGlobalHandleCount(), handles);
}

// Needs no manager: the record is checked as KVTW_InitGrec leaves it, at state 1, before any
// library is loaded.
TEST(OperationRecordTest, DefaultIdentityIsOneSpaceAndZeros) {
  TGrec grec;
  KVTW_InitGrec(grec);
  // One space and 33 zeros fill the 34 bytes of a slot.
  const std::string blank = " " + std::string(33, '\0');
  const auto field = [](const twain::TW_STR32& text) {
    return std::string(text, sizeof(twain::TW_STR32));
  };
  EXPECT_EQ(grec.nState, 1);
  EXPECT_EQ(twain::TW_UINT32{grec.AppId.Id}, 0u);
  EXPECT_EQ(grec.AppId.Version.MajorNum, 1);
  EXPECT_EQ(grec.AppId.Version.MinorNum, 0);
  EXPECT_EQ(grec.AppId.Version.Language, 0xFFFF);
  EXPECT_EQ(grec.AppId.Version.Country, 1);
  EXPECT_EQ(field(grec.AppId.Version.Info), blank);
  EXPECT_EQ(field(grec.AppId.Manufacturer), blank);
  EXPECT_EQ(field(grec.AppId.ProductFamily), blank);
  EXPECT_EQ(field(grec.AppId.ProductName), blank);
  EXPECT_EQ(grec.AppId.ProtocolMajor, 1);
  EXPECT_EQ(grec.AppId.ProtocolMinor, 9);
  EXPECT_EQ(twain::TW_UINT32{grec.AppId.SupportedGroups}, 3u);
  // Left and top start at the largest 32-bit value and right and bottom at zero, so the rectangle
  // encloses nothing yet.
  EXPECT_EQ(grec.ReceivedRect.left, 2147483647);
  EXPECT_EQ(grec.ReceivedRect.top, 2147483647);
  EXPECT_EQ(grec.ReceivedRect.right, 0);
  EXPECT_EQ(grec.ReceivedRect.bottom, 0);
}

}  // namespace
}  // namespace korvel::test
