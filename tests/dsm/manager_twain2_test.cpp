// A TWAIN 2 application on the manager: DF_DSM2 and the entry points, the
// callback it registers, the notices of TWAIN 2 sources delivered through
// it or held for the next DAT_EVENT, and what is refused with which code.
#include <cstring>
#include <functional>
#include <vector>

#include "manager_fixture.h"
#include "sources/virtual/device/expect.h"
#include "sources/virtual/device/profile.h"
#include "twain/protocol/twain2_protocol.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/window.h"

namespace korvel::test {
namespace {

using namespace twain;

// Follows a TWAIN 2 application from opening the manager to closing it, and checks how a source's
// notice reaches it. SetUp makes the window and announces TWAIN 2 but does not load the manager,
// so tests can add profiles or libraries first; OpenScanner does that for this profile and opens
// the source. A notice goes to the callback if one was registered before enabling, and is recorded
// in a global; otherwise it waits for the next DAT_EVENT while a posted message wakes the window.
// The refusal cases reuse the open scanner and read the condition code as the party that asked.
constexpr const char* kProfile =
    "product_name = Test Scanner\n"
    "pixel_types = gray\n"
    "frame = 0.5, 0.25, 2.5, 1.75\n"
    "resolutions = 75\n"
    "resolution = 75\n";

// What the last accepted callback received. The count tells a single delivery from none or a
// repeated one, which the other fields could not show.
struct Notice {
  TW_UINT32 from = 0;
  TW_UINT32 to = 0;
  TW_UINT16 message = MSG_NULL;
  uintptr_t refCon = 0;
  int count = 0;
};
// Global because the callback is a plain function without an object to write to. SetUp resets it,
// so that no test sees the notice of an earlier one.
Notice gNotice;

// Returns failure without recording anything when the triplet or the identities are not those of a
// notice, so a malformed delivery shows up as a count that did not rise.
TW_UINT16 Callback(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                   TW_UINT16 msg, void* data) {
  if (dg != DG_CONTROL || dat != DAT_NULL || origin == nullptr || dest == nullptr) {
    return TWRC_FAILURE;
  }
  // The new record is built before it is assigned, so the old count is still there to be raised:
  // the first notice after SetUp gives 1. The data argument is the number given at registration,
  // not an address to read from.
  gNotice = Notice{origin->Id, dest->Id, msg, reinterpret_cast<uintptr_t>(data), gNotice.count + 1};
  return TWRC_SUCCESS;
}

class ManagerTwain2Test : public ManagerTest {
 protected:
  void SetUp() override {
    gNotice = Notice{};
    fWindow = CreateWindowExA(0, "STATIC", "TWAIN 2", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
    // Set before the manager is opened, because the manager answers this flag with DF_DSM2 in the
    // same record during MSG_OPENDSM.
    fApp.SupportedGroups |= DF_APP2;
    fApp.ProtocolMajor = 2;
  }
  void TearDown() override {
    MSG message;
    // Empties the thread's queue, as a wake-up left in it could be taken for a new one by the next
    // test, whose peeks accept messages for any window.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    DestroyWindow(fWindow);
    ManagerTest::TearDown();
  }
  TW_UINT16 OpenWithWindow(TW_IDENTITY& app) {
    return Manager(app, DAT_PARENT, MSG_OPENDSM, &fWindow);
  }
  // The name asked for must equal product_name in kProfile. It returns void because the ASSERT
  // macros leave the enclosing function without a value.
  void OpenScanner() {
    fEnv.AddProfile("test.profile", kProfile);
    LoadManager();
    ASSERT_EQ(OpenWithWindow(fApp), TWRC_SUCCESS);
    fSource = NamedSource("Test Scanner");
    ASSERT_EQ(Identity(fApp, MSG_OPENDS, fSource), TWRC_SUCCESS);
  }
  TW_UINT16 Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return Call(fApp, &fSource, dg, dat, msg, data);
  }
  // The two record types carry different numbers. 0x123456789 needs more than 32 bits, so if it
  // were cut down on the way, the callback would see 0x23456789 and the comparison would fail.
  // Both records are gone when this returns, though the notice comes later.
  TW_UINT16 Register(TW_UINT16 dat = DAT_CALLBACK) {
    TW_CALLBACK callback{reinterpret_cast<TW_MEMREF>(&Callback), 0x1234, 0};
    TW_CALLBACK2 callback2{reinterpret_cast<TW_MEMREF>(&Callback), 0x123456789, 0};
    return dat == DAT_CALLBACK ? Ds(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback)
                               : Ds(DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback2);
  }
  // The first two fields are zero: no user interface and not modal. Without a user interface the
  // scan needs nobody to start it, so the transfer can be announced at once.
  TW_UINT16 EnableWithoutUi() {
    TW_USERINTERFACE ui{0, 0, fWindow};
    return Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  }
  void EndAndClose() {
    TW_PENDINGXFERS pending{};
    // Discards images still waiting, since a source with a transfer pending cannot be disabled.
    // The result is not checked, because after a finished transfer there may be nothing left to
    // discard.
    Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    TW_USERINTERFACE ui{0, 0, fWindow};
    EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    // Closing runs in the reverse order of opening: the manager refuses to close while the
    // application has a source open.
    EXPECT_EQ(Identity(fApp, MSG_CLOSEDS, fSource), TWRC_SUCCESS);
    EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
  }
  bool WindowMessageWaits() {
    MSG message;
    return PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) != 0;
  }

  HWND fWindow = nullptr;
  TW_IDENTITY fApp = ApplicationIdentity("TWAIN 2 Test");
  TW_IDENTITY fSource{};
};

TEST_F(ManagerTwain2Test, AnApplicationThatAnnouncesTwain2GetsTheFlagAndTheEntryPoints) {
  LoadManager();
  // This application does not set DF_APP2. With both connected at once, the test shows that the
  // flag is granted to each application and not to the manager as a whole.
  TW_IDENTITY older = ApplicationIdentity("Older Application");
  ASSERT_EQ(OpenWithWindow(older), TWRC_SUCCESS);
  // The braces make a copy: the test macros take references, and a 32-bit field of a packed TWAIN
  // record may not be aligned for one.
  EXPECT_EQ(TW_UINT32{older.SupportedGroups} & DF_DSM2, 0u);
  ASSERT_EQ(OpenWithWindow(fApp), TWRC_SUCCESS);
  EXPECT_NE(TW_UINT32{fApp.SupportedGroups} & DF_DSM2, 0u);

  TW_ENTRYPOINT points{};
  // The caller states the size of its record before asking for it to be filled.
  points.Size = sizeof points;
  ASSERT_EQ(Manager(fApp, DAT_ENTRYPOINT, MSG_GET, &points), TWRC_SUCCESS);
  ASSERT_NE(DSMENTRYPROC{points.DSM_Entry}, nullptr);
  // The memory functions are the platform's global memory.
  TW_HANDLE block = points.DSM_MemAllocate(100);
  EXPECT_EQ(GlobalSize(static_cast<HGLOBAL>(block)), 100u);
  EXPECT_NE(points.DSM_MemLock(block), nullptr);
  points.DSM_MemUnlock(block);
  points.DSM_MemFree(block);
  // GlobalSize returns 0 for a handle that is no longer valid, which shows that the block was
  // really freed.
  EXPECT_EQ(GlobalSize(static_cast<HGLOBAL>(block)), 0u);
  // Its DSM_Entry is the manager's.
  TW_STATUS status{};
  EXPECT_EQ(points.DSM_Entry(&fApp, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status),
            TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(older), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
}

TEST_F(ManagerTwain2Test, EachListedSourceHasItsOwnIdByWhichItOpens) {
  // Both profiles belong to the same library, so the Ids must tell sources apart, not just
  // libraries.
  fEnv.AddProfile("a.profile", "product_name = First Scanner\n");
  fEnv.AddProfile("b.profile", "product_name = Second Scanner\n");
  LoadManager();
  ASSERT_EQ(OpenWithWindow(fApp), TWRC_SUCCESS);
  TW_IDENTITY first{};
  TW_IDENTITY second{};
  ASSERT_EQ(Identity(fApp, MSG_GETFIRST, first), TWRC_SUCCESS);
  ASSERT_EQ(Identity(fApp, MSG_GETNEXT, second), TWRC_SUCCESS);
  EXPECT_NE(IdOf(first), 0u);
  EXPECT_NE(IdOf(second), 0u);
  EXPECT_NE(IdOf(first), IdOf(second));
  EXPECT_NE(IdOf(first), IdOf(fApp));
  TW_IDENTITY again{};
  // Starting the listing over must give the same Id, or one kept from an earlier listing could not
  // be used for opening.
  ASSERT_EQ(Identity(fApp, MSG_GETFIRST, again), TWRC_SUCCESS);
  EXPECT_EQ(IdOf(again), IdOf(first));
  // A record with only the listed Id opens that source.
  TW_IDENTITY byId{};
  // The second source is chosen so that a manager ignoring the Id and opening the first one would
  // fail the name check.
  byId.Id = second.Id;
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, byId), TWRC_SUCCESS);
  EXPECT_STREQ(byId.ProductName, "Second Scanner");
  EXPECT_NE(TW_UINT32{byId.SupportedGroups} & DF_DS2, 0u);
  EXPECT_EQ(Identity(fApp, MSG_CLOSEDS, byId), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
}

TEST_F(ManagerTwain2Test, ANoUiScanIsAnnouncedThroughTheCallbackAndNoWindowMessage) {
  OpenScanner();
  // Capability negotiation with containers in the manager's memory.
  TW_ENTRYPOINT points{};
  points.Size = sizeof points;
  ASSERT_EQ(Manager(fApp, DAT_ENTRYPOINT, MSG_GET, &points), TWRC_SUCCESS);
  TW_HANDLE container = points.DSM_MemAllocate(sizeof(TW_ONEVALUE));
  // Item holds the raw 32 bits of a TW_FIX32, with the whole part in the low half and the fraction
  // in the high half, so 75 stands for 75.0.
  const TW_ONEVALUE resolution{TWTY_FIX32, 75};
  std::memcpy(points.DSM_MemLock(container), &resolution, sizeof resolution);
  points.DSM_MemUnlock(container);
  TW_CAPABILITY set{ICAP_XRESOLUTION, TWON_ONEVALUE, container};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &set), TWRC_SUCCESS);
  // The container of a MSG_SET stays the application's and is freed here. For the MSG_GETCURRENT
  // below the source allocates it, but the application has to free that one as well.
  points.DSM_MemFree(container);
  TW_CAPABILITY get{ICAP_PIXELTYPE, TWON_DONTCARE16, nullptr};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &get), TWRC_SUCCESS);
  TW_ONEVALUE pixelType{};
  std::memcpy(&pixelType, points.DSM_MemLock(get.hContainer), sizeof pixelType);
  points.DSM_MemUnlock(get.hContainer);
  points.DSM_MemFree(get.hContainer);
  EXPECT_EQ(TW_UINT32{pixelType.Item}, TWPT_GRAY);

  // Registered before enabling, because registering while the source is enabled is a sequence
  // error.
  ASSERT_EQ(Register(DAT_CALLBACK2), TWRC_SUCCESS);
  ASSERT_EQ(EnableWithoutUi(), TWRC_SUCCESS);
  // No message is fetched between enabling and these checks, so the notice must have come without
  // the application's message loop.
  EXPECT_EQ(gNotice.message, MSG_XFERREADY);
  EXPECT_EQ(gNotice.count, 1);
  EXPECT_EQ(gNotice.from, IdOf(fSource));
  EXPECT_EQ(gNotice.to, IdOf(fApp));
  EXPECT_EQ(gNotice.refCon, uintptr_t{0x123456789});
  EXPECT_FALSE(WindowMessageWaits());

  TW_IMAGEINFO info{};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  // The frame is read back from the source, so the expected image is computed for the area it says
  // it scans.
  TW_IMAGELAYOUT layout{};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
  const auto width = static_cast<uint32_t>(TW_INT32{info.ImageWidth});
  const auto length = static_cast<uint32_t>(TW_INT32{info.ImageLength});
  // The frame is 2.5 - 0.5 = 2 inches wide and 1.75 - 0.25 = 1.5 inches long. At 75 dots per inch
  // that gives 150 columns and 112.5 rows, rounded up to 113.
  ASSERT_EQ(width, 150u);
  ASSERT_EQ(length, 113u);
  // Holds at most 13 rows of 150 bytes, so 113 rows need at least nine strips and the loop has to
  // put them together.
  constexpr TW_UINT32 kBuffer = 2048;
  TW_HANDLE buffer = points.DSM_MemAllocate(kBuffer);
  std::vector<uint8_t> image(size_t{width} * length);
  TW_UINT16 rc = TWRC_SUCCESS;
  while (rc == TWRC_SUCCESS) {
    TW_IMAGEMEMXFER xfer{};
    // The memory is passed as a handle that the application owns, not as a pointer, so it must be
    // locked before each strip is read.
    xfer.Memory = TW_MEMORY{TW_UINT32{TWMF_APPOWNS} | TWMF_HANDLE, kBuffer, buffer};
    rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    // Leaves before the fields of a failed transfer are used. TWRC_XFERDONE goes on, because it
    // comes with the last strip, whose rows still have to be copied.
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    // Keeps the copy below inside the image, whose size was fixed from the image information
    // before the first strip.
    ASSERT_LE(TW_UINT32{xfer.YOffset + xfer.Rows}, length);
    const auto* strip = static_cast<const uint8_t*>(points.DSM_MemLock(buffer));
    for (TW_UINT32 r = 0; r < xfer.Rows; ++r) {
      // Source rows are BytesPerRow apart and may end in padding, while the image is packed at
      // width bytes per row, so each row is copied by itself.
      std::memcpy(&image[(size_t{xfer.YOffset} + r) * width], strip + size_t{r} * xfer.BytesPerRow,
                  width);
    }
    points.DSM_MemUnlock(buffer);
  }
  points.DSM_MemFree(buffer);
  ASSERT_EQ(rc, TWRC_XFERDONE);
  auto profile = vscan::ParseProfile(kProfile, "test.profile");
  ASSERT_TRUE(profile.ok()) << profile.error();
  const vscan::Frame frame{
      vscan::Fixed::FromTwain(layout.Frame.Left), vscan::Fixed::FromTwain(layout.Frame.Top),
      vscan::Fixed::FromTwain(layout.Frame.Right), vscan::Fixed::FromTwain(layout.Frame.Bottom)};
  // Computes the same scan from the profile text, without the manager or the source, at 75 dots
  // per inch in 8-bit gray.
  const vscan::ExpectedImage expected = vscan::ExpectedScan(
      profile.value(), frame, vscan::Fixed::FromInt(75), vscan::Fixed::FromInt(75), TWPT_GRAY, 8);
  EXPECT_EQ(vscan::FirstDifference(expected, image.data(), width, static_cast<int32_t>(width),
                                   static_cast<int32_t>(length))
                .value_or(""),
            "");
  TW_PENDINGXFERS pending{};
  // Ends the image after its last strip. A count of 0 means that no further image is waiting.
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  EndAndClose();
}

TEST_F(ManagerTwain2Test, WithoutACallbackTheNoticeWaitsForTheNextEventAndTheWindowIsWoken) {
  OpenScanner();
  ASSERT_EQ(EnableWithoutUi(), TWRC_SUCCESS);
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, fWindow);
  // The wake-up says nothing about the transfer; it only gets the application's loop to send the
  // DAT_EVENT that collects the notice.
  EXPECT_EQ(message.message, static_cast<UINT>(WM_NULL));
  TW_EVENT event{&message, MSG_NULL};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_XFERREADY);
  // Taken once: the next event is the source's to judge.
  event = TW_EVENT{&message, MSG_NULL};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_NULL);
  EndAndClose();
}

TEST_F(ManagerTwain2Test, ANoticeOfAnEnablingThatIsOverIsNotHandedOver) {
  OpenScanner();
  ASSERT_EQ(EnableWithoutUi(), TWRC_SUCCESS);
  TW_PENDINGXFERS pending{};
  // Takes the source from the announced transfer back to enabled, so that it can then be disabled.
  // The held notice now belongs to an enabling that has ended.
  ASSERT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  TW_USERINTERFACE ui{0, 0, fWindow};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  ASSERT_EQ(Register(), TWRC_SUCCESS);  // state 4 again
  MSG message{};
  // The wake-up posted during the enabling is still in the queue, so an application could well
  // pass it on at this point.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  TW_EVENT event{&message, MSG_NULL};
  // With the source no longer enabled the event itself is refused, and the message field must not
  // carry the old MSG_XFERREADY.
  EXPECT_EQ(Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_FAILURE);
  EXPECT_EQ(event.TWMessage, MSG_NULL);
  EXPECT_EQ(Identity(fApp, MSG_CLOSEDS, fSource), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
}

TEST_F(ManagerTwain2Test, ANoticeFromTheSourcesOwnThreadWakesTheWaitingApplication) {
  fEnv.AddSourceLibrary(TEST_FOREIGN_THREADED_SOURCE);
  LoadManager();
  ASSERT_EQ(OpenWithWindow(fApp), TWRC_SUCCESS);
  fSource = NamedSource("Foreign Threaded Scanner");
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, fSource), TWRC_SUCCESS);
  ASSERT_EQ(EnableWithoutUi(), TWRC_SUCCESS);
  // As an application's loop waits: until the posted wake-up arrives.
  MSG message{};
  // Blocks, unlike the peeks above, because the notice comes from another thread and may arrive at
  // any moment after enabling. Above 0 excludes both WM_QUIT, which gives 0, and an error, which
  // gives -1.
  ASSERT_GT(GetMessageA(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.hwnd, fWindow);
  TW_EVENT event{&message, MSG_NULL};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_XFERREADY);
  EndAndClose();
}

// Refusals, each with its condition code.
enum class Caller { application, source };

// Declared ahead because Refusal takes this class in its request, while the class needs the
// complete Refusal as its parameter.
class ManagerTwain2RefusalTest;

struct Refusal {
  const char* name;
  std::function<TW_UINT16(ManagerTwain2RefusalTest&)> request;
  Caller asks;
  TW_UINT16 condition;
};

// The using declarations make protected members public, since the lambdas in the list of cases
// stand outside the class.
class ManagerTwain2RefusalTest : public ManagerTwain2Test,
                                 public ::testing::WithParamInterface<Refusal> {
 public:
  using ManagerTest::Call;
  using ManagerTest::Manager;
  using ManagerTwain2Test::fApp;
  using ManagerTwain2Test::fSource;
  using ManagerTwain2Test::fWindow;

  // DAT_NULL as the source would send it, with a changed origin or destination.
  TW_UINT16 Notice(TW_UINT32 sourceId, TW_UINT32 appId, TW_UINT16 message) {
    TW_IDENTITY source = fSource;
    source.Id = sourceId;
    // Remembers the Id used as origin, because the condition code of the refusal has to be asked
    // for under that same Id, even when no source has it.
    fAsker = sourceId;
    TW_IDENTITY app = fApp;
    app.Id = appId;
    return fManager->Entry()(&source, &app, DG_CONTROL, DAT_NULL, message, nullptr);
  }
  TW_UINT16 Callback(TW_UINT16 dat, TW_IDENTITY* dest, void* data) {
    return Call(fApp, dest, DG_CONTROL, dat, MSG_REGISTER_CALLBACK, data);
  }
  // The full name is needed because the method Callback hides the free function inside this class.
  TW_CALLBACK fCallback{reinterpret_cast<TW_MEMREF>(&korvel::test::Callback), 0, 0};
  TW_UINT32 fAsker = 0;  // the origin of the last notice
};

TEST_P(ManagerTwain2RefusalTest, FailsWithTheConditionCode) {
  OpenScanner();
  const Refusal& c = GetParam();
  EXPECT_EQ(c.request(*this), TWRC_FAILURE);
  if (c.asks == Caller::application) {
    EXPECT_EQ(ManagerCondition(fApp), c.condition);
  } else {
    TW_IDENTITY source = fSource;
    source.Id = fAsker;
    // Starts with a code that no case expects, so a status call that leaves the record unfilled
    // cannot pass.
    TW_STATUS status{0xFFFF, 0};
    EXPECT_EQ(fManager->Entry()(&source, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status),
              TWRC_SUCCESS);
    EXPECT_EQ(status.ConditionCode, c.condition);
  }
  EXPECT_EQ(gNotice.count, 0);
  TW_USERINTERFACE ui{0, 0, fWindow};
  // The result is ignored, because in the other cases the source was never enabled and has nothing
  // to disable.
  Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);  // for the cases that enabled it
  EXPECT_EQ(Identity(fApp, MSG_CLOSEDS, fSource), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ManagerTwain2RefusalTest,
    ::testing::Values(Refusal{"NoticeToAnUnknownApplication",
                              [](ManagerTwain2RefusalTest& r) {
                                // The offset of 1000 moves the Id well away from those in use,
                                // while the source's own Id stays correct, so only the destination
                                // can be at fault.
                                return r.Notice(r.fSource.Id, r.fApp.Id + 1000, MSG_XFERREADY);
                              },
                              Caller::source, TWCC_BADDEST},
                      Refusal{"NoticeFromAnUnknownSource",
                              [](ManagerTwain2RefusalTest& r) {
                                return r.Notice(r.fSource.Id + 1000, r.fApp.Id, MSG_XFERREADY);
                              },
                              Caller::source, TWCC_BADDEST},
                      Refusal{"NoticeOtherThanTheFour",
                              [](ManagerTwain2RefusalTest& r) {
                                // Origin and destination are both right, so only the message is
                                // left to refuse. The four that a source may send are
                                // MSG_XFERREADY, MSG_CLOSEDSREQ, MSG_CLOSEDSOK and
                                // MSG_DEVICEEVENT.
                                return r.Notice(r.fSource.Id, r.fApp.Id, MSG_OPENDS);
                              },
                              Caller::source, TWCC_BADPROTOCOL},
                      Refusal{"CallbackWhileEnabled",
                              [](ManagerTwain2RefusalTest& r) {
                                TW_USERINTERFACE ui{0xFFFF, 0, r.fWindow};
                                TW_IDENTITY source = r.fSource;
                                // Enabling only the user interface puts the source in the enabled
                                // state without starting a scan, so no transfer is announced
                                // before the registration is tried.
                                EXPECT_EQ(r.Call(r.fApp, &source, DG_CONTROL, DAT_USERINTERFACE,
                                                 MSG_ENABLEDSUIONLY, &ui),
                                          TWRC_SUCCESS);
                                return r.Callback(DAT_CALLBACK, &source, &r.fCallback);
                              },
                              Caller::application, TWCC_SEQERROR},
                      Refusal{"CallbackForASourceNotOpen",
                              [](ManagerTwain2RefusalTest& r) {
                                TW_IDENTITY other = r.fSource;
                                other.Id += 1000;
                                return r.Callback(DAT_CALLBACK2, &other, &r.fCallback);
                              },
                              Caller::application, TWCC_SEQERROR},
                      Refusal{"CallbackWithoutARecord",
                              [](ManagerTwain2RefusalTest& r) {
                                return r.Callback(DAT_CALLBACK, &r.fSource, nullptr);
                              },
                              Caller::application, TWCC_BADVALUE},
                      Refusal{"EntryPointsAreNotSetOnTheManager",
                              [](ManagerTwain2RefusalTest& r) {
                                TW_ENTRYPOINT points{};
                                // TWAIN has this triplet for the manager to hand its entry points
                                // to a source, so an application may not send it to the manager.
                                return r.Manager(r.fApp, DAT_ENTRYPOINT, MSG_SET, &points);
                              },
                              Caller::application, TWCC_BADPROTOCOL}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace korvel::test
