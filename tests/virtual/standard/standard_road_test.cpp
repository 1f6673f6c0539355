// The virtual scanner under a manager that behaves as the standard Linux one:
// listed by DAT_IDENTITY/MSG_GET, given entry points before opening, every
// block in that manager's memory, notices through DAT_NULL to the
// application's callback and no window message at all.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "sources/virtual/device/expect.h"
#include "sources/virtual/device/profile.h"
#include "standard_manager.h"
#include "twain_test_environment.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/window.h"

namespace korvel::test {
namespace {

using namespace twain;

constexpr const char* kProfile =
    "product_name = Test Scanner\n"
    "pixel_types = gray, rgb\n"
    "frame = 0.5, 0.25, 2.5, 1.75\n"
    "resolutions = 75, 150\n"
    "resolution = 75\n";

TW_UINT16 gNotice = MSG_NULL;
int gNotices = 0;
uintptr_t gRefCon = 0;

TW_UINT16 Callback(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                   void* data) {
  if (dg == DG_CONTROL && dat == DAT_NULL) {
    gNotice = msg;
    ++gNotices;
    gRefCon = reinterpret_cast<uintptr_t>(data);
  }
  return TWRC_SUCCESS;
}

template <class T>
T Load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

class StandardManagerRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fHandles = KorvelGlobalHandleCount();
    gNotice = MSG_NULL;
    gNotices = 0;
    fEnv.AddProfile("a.profile", kProfile);
    fEnv.AddProfile("b.profile", "product_name = Very Last Scanner\n");
    fManager =
        std::make_unique<StandardLikeManager>(fEnv.SourcesDirectory() + "/korvel_virtual.ds");
    fApp.Version.Language = TWLG_USERLOCALE;
    fApp.ProtocolMajor = 2;
    fApp.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
    std::strcpy(fApp.ProductName, "Standard Application");
  }
  void TearDown() override {
    fManager.reset();
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "a window message was posted";
    // Not one block of the platform's global memory: all went through the entry points.
    EXPECT_EQ(KorvelGlobalHandleCount(), fHandles);
  }

  void OpenSource() {
    ASSERT_EQ(fManager->Identify(&fApp, fSource), TWRC_SUCCESS);
    ASSERT_EQ(fManager->Open(fApp, fSource), TWRC_SUCCESS);
    fManager->RegisterCallback(&Callback, 0x5A5A);
  }
  TW_UINT16 Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return fManager->Ds(fApp, dg, dat, msg, data);
  }
  TW_UINT16 Condition() {
    TW_STATUS status{0xFFFF, 0};
    EXPECT_EQ(Ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
    return status.ConditionCode;
  }
  // A TW_ONEVALUE in the manager's memory, freed after the call.
  TW_UINT16 SetOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
    const TW_ENTRYPOINT points = fManager->EntryPoint();
    TW_HANDLE block = points.DSM_MemAllocate(sizeof(TW_ONEVALUE));
    const TW_ONEVALUE one{itemType, item};
    std::memcpy(points.DSM_MemLock(block), &one, sizeof one);
    points.DSM_MemUnlock(block);
    TW_CAPABILITY capability{cap, TWON_ONEVALUE, block};
    const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    points.DSM_MemFree(block);
    return rc;
  }
  // The current value of a 16-bit or FIX32 whole-number capability.
  int32_t Current(TW_UINT16 cap) {
    TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
    EXPECT_EQ(Ds(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability), TWRC_SUCCESS);
    EXPECT_TRUE(fManager->Owns(capability.hContainer));
    if (!fManager->Owns(capability.hContainer)) return -1;
    const TW_ENTRYPOINT points = fManager->EntryPoint();
    const auto* at = static_cast<const uint8_t*>(points.DSM_MemLock(capability.hContainer));
    const TW_UINT16 itemType = Load<TW_UINT16>(at);
    const int32_t value = itemType == TWTY_FIX32 ? Load<TW_INT16>(at + 2) : Load<TW_UINT16>(at + 2);
    points.DSM_MemUnlock(capability.hContainer);
    points.DSM_MemFree(capability.hContainer);
    return value;
  }

  TwainTestEnvironment fEnv;
  std::unique_ptr<StandardLikeManager> fManager;
  TW_IDENTITY fApp{};
  TW_IDENTITY fSource{};
  size_t fHandles = 0;
};

TEST_F(StandardManagerRoadTest, OneLibraryIsOneTwain2SourceAskedWithOrWithoutAnApplication) {
  for (TW_IDENTITY* origin : {&fApp, static_cast<TW_IDENTITY*>(nullptr)}) {
    TW_IDENTITY source{};
    ASSERT_EQ(fManager->Identify(origin, source), TWRC_SUCCESS);
    EXPECT_STREQ(source.ProductName, "Test Scanner");  // the first in the listing
    EXPECT_NE(TW_UINT32{source.SupportedGroups} & DF_DS2, 0u);
    EXPECT_NE(TW_UINT32{source.SupportedGroups} & DG_IMAGE, 0u);
  }
}

TEST_F(StandardManagerRoadTest, ScansANoUiImageAnnouncedThroughTheCallback) {
  OpenSource();
  ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
  EXPECT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 150), TWRC_SUCCESS);
  EXPECT_EQ(SetOne(ICAP_YRESOLUTION, TWTY_FIX32, 150), TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_GRAY);
  EXPECT_EQ(Current(ICAP_XRESOLUTION), 150);

  TW_USERINTERFACE ui{0, 0, nullptr};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(gNotice, MSG_XFERREADY);
  EXPECT_EQ(gNotices, 1);
  EXPECT_EQ(gRefCon, 0x5A5Au);
  EXPECT_TRUE(fManager->Undelivered().empty());

  TW_IMAGEINFO info{};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(TW_INT32{info.ImageWidth}, 300);
  EXPECT_EQ(TW_INT32{info.ImageLength}, 225);
  TW_IMAGELAYOUT layout{};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);

  const TW_ENTRYPOINT points = fManager->EntryPoint();
  constexpr TW_UINT32 kBuffer = 8192;
  TW_HANDLE buffer = points.DSM_MemAllocate(kBuffer);
  std::vector<uint8_t> image(size_t{300} * 225);
  TW_UINT16 rc = TWRC_SUCCESS;
  while (rc == TWRC_SUCCESS) {
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory = TW_MEMORY{TW_UINT32{TWMF_APPOWNS} | TWMF_HANDLE, kBuffer, buffer};
    rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    ASSERT_EQ(TW_UINT32{xfer.Columns}, 300u);
    ASSERT_LE(TW_UINT32{xfer.YOffset + xfer.Rows}, 225u);
    const auto* strip = static_cast<const uint8_t*>(points.DSM_MemLock(buffer));
    for (TW_UINT32 r = 0; r < xfer.Rows; ++r) {
      std::memcpy(&image[(size_t{xfer.YOffset} + r) * 300], strip + size_t{r} * xfer.BytesPerRow,
                  300);
    }
    points.DSM_MemUnlock(buffer);
  }
  points.DSM_MemFree(buffer);
  EXPECT_EQ(rc, TWRC_XFERDONE);

  auto parsed = vscan::ParseProfile(kProfile, "a.profile");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const vscan::Frame frame{
      vscan::Fixed::FromTwain(layout.Frame.Left), vscan::Fixed::FromTwain(layout.Frame.Top),
      vscan::Fixed::FromTwain(layout.Frame.Right), vscan::Fixed::FromTwain(layout.Frame.Bottom)};
  const vscan::ExpectedImage expected = vscan::ExpectedScan(
      parsed.value(), frame, vscan::Fixed::FromInt(150), vscan::Fixed::FromInt(150), TWPT_GRAY, 8);
  EXPECT_EQ(vscan::FirstDifference(expected, image.data(), 300, 300, 225).value_or(""), "");

  TW_PENDINGXFERS pending{};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
  EXPECT_EQ(fManager->LiveBlocks(), 0u);
}

TEST_F(StandardManagerRoadTest, StatusTextIsAnUtf8BlockOfTheManagersMemory) {
  OpenSource();
  EXPECT_EQ(SetOne(0x7777, TWTY_UINT16, 1), TWRC_FAILURE);
  TW_STATUSUTF8 text{};
  text.Status.ConditionCode = Condition();
  EXPECT_EQ(text.Status.ConditionCode, TWCC_CAPUNSUPPORTED);
  ASSERT_EQ(Ds(DG_CONTROL, DAT_STATUSUTF8, MSG_GET, &text), TWRC_SUCCESS);
  ASSERT_TRUE(fManager->Owns(text.UTF8string));
  const TW_ENTRYPOINT points = fManager->EntryPoint();
  const std::string got(static_cast<const char*>(points.DSM_MemLock(text.UTF8string)));
  points.DSM_MemUnlock(text.UTF8string);
  points.DSM_MemFree(text.UTF8string);
  EXPECT_EQ(got, "Capability not supported by the source");
  EXPECT_EQ(TW_UINT32{text.Size}, got.size() + 1);
  // Asking for the text leaves the condition as it was read.
  EXPECT_EQ(Condition(), TWCC_SUCCESS);
}

TEST_F(StandardManagerRoadTest, TheSettingsDialogsCloseRequestArrivesThroughTheCallback) {
  fEnv.AddProfile("a.profile", std::string(kProfile) + "dialog_action = cancel\n");
  OpenSource();
  TW_USERINTERFACE ui{0xFFFF, 0, nullptr};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(gNotice, MSG_CLOSEDSREQ);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
}

TEST_F(StandardManagerRoadTest, UnderAManagerWithoutEntryPointsTheNoticeIsAWindowMessage) {
  HWND window =
      CreateWindowExA(0, "STATIC", "older", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(fManager->Identify(&fApp, fSource), TWRC_SUCCESS);
  ASSERT_EQ(fManager->Open(fApp, fSource, 0), TWRC_SUCCESS);
  TW_USERINTERFACE ui{0, 0, window};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(gNotices, 0);
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, window);
  EXPECT_GE(message.message, 0xC000u);  // the source's own registered message
  TW_EVENT event{&message, MSG_NULL};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_XFERREADY);
  TW_PENDINGXFERS pending{};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
  DestroyWindow(window);
}

struct EntryPointRefusal {
  const char* name;
  TW_UINT16 msg;
  TW_UINT32 size;
  bool afterOpening;
  TW_UINT16 condition;
};

class StandardManagerEntryPointTest : public StandardManagerRoadTest,
                                      public ::testing::WithParamInterface<EntryPointRefusal> {};

TEST_P(StandardManagerEntryPointTest, IsRefusedWithItsConditionCode) {
  const EntryPointRefusal& c = GetParam();
  if (c.afterOpening) OpenSource();
  if (fApp.Id == 0) fApp.Id = 1;
  TW_ENTRYPOINT points = fManager->EntryPoint();
  points.Size = c.size;
  EXPECT_EQ(Ds(DG_CONTROL, DAT_ENTRYPOINT, c.msg, &points), TWRC_FAILURE);
  EXPECT_EQ(Condition(), c.condition);
  if (c.afterOpening) {
    EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, StandardManagerEntryPointTest,
    ::testing::Values(
        EntryPointRefusal{"ShortRecord", MSG_SET, 8, false, TWCC_BADVALUE},
        EntryPointRefusal{"Get", MSG_GET, sizeof(TW_ENTRYPOINT), false, TWCC_BADPROTOCOL},
        EntryPointRefusal{"WhileOpen", MSG_SET, sizeof(TW_ENTRYPOINT), true, TWCC_SEQERROR}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace korvel::test
