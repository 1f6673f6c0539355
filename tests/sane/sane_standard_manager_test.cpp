// The SANE source under a manager that behaves as the standard Linux one: a
// no-UI scan announced through the application's callback, every block it
// hands over in that manager's memory and no window message at all, the
// image equal to what libsane delivers; the dialog's answer through the
// callback as well; and what every library of ours does alike there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sane_fixture.h"
#include "standard_app_fixture.h"
#include "standard_library_tests.h"

namespace korvel::test {
namespace {

using namespace twain;

constexpr const char* kLibrary = "korvel_sane.ds";

class SaneStandardManagerTest : public StandardApplicationTest {
 protected:
  void SetUp() override {
    StandardApplicationTest::SetUp();
    fEnv.UseSaneTestBackend(TestBackendConfig());
  }
  void CloseSource() {
    TW_USERINTERFACE ui{};
    EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
    EXPECT_EQ(fManager->LiveBlocks(), 0u);
  }
  // Strips into a buffer the application allocated through the entry points.
  Image ImageByStrips() {
    TW_IMAGEINFO info{};
    EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    Image image = SizedImage(info.ImageWidth, 0, info.BitsPerPixel);
    const TW_UINT16 rc =
        MemoryTransfer(8192, [&](const TW_IMAGEMEMXFER& xfer, const uint8_t* strip) {
          EXPECT_EQ(static_cast<int32_t>(xfer.YOffset), image.height);
          for (TW_UINT32 r = 0; r < xfer.Rows; ++r) {
            const uint8_t* row = strip + size_t{xfer.BytesPerRow} * r;
            image.data.insert(image.data.end(), row, row + image.rowBytes);
          }
          image.height += static_cast<int32_t>(xfer.Rows);
        });
    EXPECT_EQ(rc, TWRC_XFERDONE);
    return image;
  }
  // The DIB comes in a block of the manager, which the application frees.
  Image NativeTransfer() {
    TW_HANDLE dib = nullptr;
    EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
    EXPECT_TRUE(fManager->Owns(dib));
    if (!fManager->Owns(dib)) return {};
    const TW_ENTRYPOINT points = fManager->EntryPoint();
    const auto* bytes = static_cast<const uint8_t*>(points.DSM_MemLock(dib));
    Image image = FromDib(bytes, fManager->BlockSize(dib));
    points.DSM_MemUnlock(dib);
    points.DSM_MemFree(dib);
    return image;
  }
};

struct AnnouncedScan {
  const char* name;
  bool native;
};

class SaneStandardScanTest : public SaneStandardManagerTest,
                             public ::testing::WithParamInterface<AnnouncedScan> {};

TEST_P(SaneStandardScanTest, ANoUiScanAnnouncedThroughTheCallbackDeliversLibsanesImage) {
  // Read before the source starts libsane for itself.
  const Image expected = ReadWithLibsane("test:0", {{"mode", std::string("Color")}});
  ASSERT_GT(expected.height, 0);
  OpenSource(kLibrary);
  ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB), TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_RGB);
  const TW_UINT16 mechanism = GetParam().native ? TWSX_NATIVE : TWSX_MEMORY;
  ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, mechanism), TWRC_SUCCESS);

  TW_USERINTERFACE ui{0, 0, nullptr};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Notices(), std::vector<TW_UINT16>{MSG_XFERREADY});
  EXPECT_EQ(RefCon(), 0x5A5Au);
  EXPECT_TRUE(fManager->Undelivered().empty());

  const Image delivered = GetParam().native ? NativeTransfer() : ImageByStrips();
  EXPECT_EQ(FirstDifference(expected, delivered), "");
  TW_PENDINGXFERS pending{};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  CloseSource();
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, SaneStandardScanTest,
                         ::testing::Values(AnnouncedScan{"Memory", false},
                                           AnnouncedScan{"Native", true}),
                         [](const auto& param) { return std::string(param.param.name); });

struct DialogNotice {
  const char* name;
  TW_UINT16 enable;
  TW_UINT16 notice;
};

class SaneStandardNoticeTest : public SaneStandardManagerTest,
                               public ::testing::WithParamInterface<DialogNotice> {};

// Without a GUI application the user presses Scan, or OK in settings-only mode, at once.
TEST_P(SaneStandardNoticeTest, TheDialogsAnswerArrivesThroughTheCallback) {
  OpenSource(kLibrary);
  TW_USERINTERFACE ui{0xFFFF, 0, nullptr};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, GetParam().enable, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Notices(), std::vector<TW_UINT16>{GetParam().notice});
  // No transfer request came, so no batch began: the source is still in state 5.
  CloseSource();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SaneStandardNoticeTest,
                         ::testing::Values(DialogNotice{"Scan", MSG_ENABLEDS, MSG_XFERREADY},
                                           DialogNotice{"SettingsOnly", MSG_ENABLEDSUIONLY,
                                                        MSG_CLOSEDSOK}),
                         [](const auto& param) { return std::string(param.param.name); });

// The test devices known from an earlier listing, so the identity asked
// before any listing is the first of them.
void PrepareTestBackend(TwainTestEnvironment& env) {
  env.UseSaneTestBackend(TestBackendConfig());
  KnowSaneDevices(env,
                  "test:0\tNoname\tfrontend-tester\tvirtual device\n"
                  "test:1\tNoname\tfrontend-tester\tvirtual device\n");
}

constexpr OurLibrary kSaneSource{"Sane", kLibrary, kFirstDevice, &PrepareTestBackend};

INSTANTIATE_TEST_SUITE_P(Sane, StandardLibraryTest, ::testing::Values(kSaneSource),
                         [](const auto& param) { return std::string(param.param.name); });
INSTANTIATE_TEST_SUITE_P(Sane, StandardEntryPointTest,
                         ::testing::Combine(::testing::Values(kSaneSource),
                                            ::testing::ValuesIn(kEntryPointRefusals)),
                         EntryPointCaseName);

}  // namespace
}  // namespace korvel::test
