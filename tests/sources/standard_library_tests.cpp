/*
 * Runs the same protocol checks on each library given as the parameter, judging it by its answers,
 * notices, messages and memory blocks. The tests walk the TWAIN states up and down again: open,
 * enable, transfer or reset, disable, close, and a step taken out of that order is refused.
 * OpenAndEnable and EndAndClose frame the tests that get their notice by callback, while
 * OpenWithoutEntryPoints starts those that get it as a window message. After a refusal the
 * condition code is read, and often the old value as well, to show that nothing changed.
 */
#include "standard_library_tests.h"

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "win/message.h"
#include "win/window.h"

namespace korvel::test {

using namespace twain;

TEST_P(StandardLibraryTest, IsOneTwain2SourceAskedWithOrWithoutAnApplication) {
  LoadManager(GetParam().file);
  // Identify hands this pointer straight to the library, so in the second round there is no
  // application identity to read. Asking does not open the source, so nothing is closed
  // afterwards.
  for (TW_IDENTITY* origin : {&fApp, static_cast<TW_IDENTITY*>(nullptr)}) {
    TW_IDENTITY source{};
    ASSERT_EQ(fManager->Identify(origin, source), TWRC_SUCCESS);
    EXPECT_STREQ(source.ProductName, GetParam().firstDevice);
    EXPECT_NE(TW_UINT32{source.SupportedGroups} & DF_DS2, 0u);
    EXPECT_NE(TW_UINT32{source.SupportedGroups} & DG_IMAGE, 0u);
  }
}

TEST_P(StandardLibraryTest, StatusTextIsAnUtf8BlockOfTheManagersMemory) {
  OpenSource(GetParam().file);
  EXPECT_EQ(SetOne(0x7777, TWTY_UINT16, 1), TWRC_FAILURE);
  TW_STATUSUTF8 text{};
  // The request for the text carries the code itself. Reading the condition first clears it in the
  // source, which is why the last Condition() of this test expects TWCC_SUCCESS.
  text.Status.ConditionCode = Condition();
  EXPECT_EQ(text.Status.ConditionCode, TWCC_CAPUNSUPPORTED);
  ASSERT_EQ(Ds(DG_CONTROL, DAT_STATUSUTF8, MSG_GET, &text), TWRC_SUCCESS);
  ASSERT_TRUE(fManager->Owns(text.UTF8string));
  const TW_ENTRYPOINT points = fManager->EntryPoint();
  const std::string got(static_cast<const char*>(points.DSM_MemLock(text.UTF8string)));
  points.DSM_MemUnlock(text.UTF8string);
  points.DSM_MemFree(text.UTF8string);
  EXPECT_EQ(got, "Capability not supported by the source");
  // Size counts the terminating zero: the text has 38 characters, so Size is 39.
  EXPECT_EQ(TW_UINT32{text.Size}, got.size() + 1);
  // Asking for the text leaves the condition as it was read.
  EXPECT_EQ(Condition(), TWCC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
}

// The window is returned by reference because the ASSERT macros need a function that returns void.
// The caller destroys it after closing the source.
void StandardLibraryTest::OpenWithoutEntryPoints(HWND& window) {
  LoadManager(GetParam().file);
  window =
      CreateWindowExA(0, "STATIC", "older", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(fManager->Identify(&fApp, fSource), TWRC_SUCCESS);
  // Size 0 makes Open skip DAT_ENTRYPOINT. No callback is registered either, so Notices() stays
  // empty.
  ASSERT_EQ(fManager->Open(fApp, fSource, 0), TWRC_SUCCESS);
}

TEST_P(StandardLibraryTest, UnderAManagerWithoutEntryPointsTheNoticeIsAWindowMessage) {
  HWND window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWithoutEntryPoints(window));
  TW_USERINTERFACE ui{0, 0, window};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_TRUE(Notices().empty());
  MSG message{};
  // Taking the message off the queue also matters to TearDown, which fails if one is left.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, window);
  EXPECT_GE(message.message, 0xC000u);  // the source's own registered message
  TW_EVENT event{&message, MSG_NULL};
  // The message only becomes a notice when it is offered back to the source, which claims it with
  // TWRC_DSEVENT and puts the notice in TWMessage.
  EXPECT_EQ(Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_XFERREADY);
  TW_PENDINGXFERS pending{};
  // MSG_XFERREADY has brought the source to state 6. The reset returns it to state 5, from where
  // it can be disabled and then closed.
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
  DestroyWindow(window);
}

void StandardLibraryTest::OpenAndEnable() {
  OpenSource(GetParam().file);
  TW_USERINTERFACE ui{0, 0, nullptr};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  // No message loop runs in between, so the notice must have arrived by the time MSG_ENABLEDS
  // returned, and exactly once.
  ASSERT_EQ(Notices(), std::vector<TW_UINT16>{MSG_XFERREADY});
}

void StandardLibraryTest::EndAndClose() {
  TW_PENDINGXFERS pending{};
  // This serves both a finished transfer and an image that was only announced. With no more images
  // the source is back in state 5 by itself, and a reset is needed only when Count is not zero.
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  if (pending.Count != 0) {
    EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  }
  TW_USERINTERFACE ui{0, 0, nullptr};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
  // Containers, texts and transfer buffers must all have been freed by now, by whichever side
  // owned them.
  EXPECT_EQ(fManager->LiveBlocks(), 0u);
}

TEST_P(StandardLibraryTest, AStripAfterTheLastIsOutOfSequence) {
  OpenAndEnable();
  // The strips are ignored, as only the return code matters. The second call leaves the loop of
  // MemoryTransfer at the first answer and returns it.
  ASSERT_EQ(MemoryTransfer(1 << 20, [](const TW_IMAGEMEMXFER&, const uint8_t*) {}), TWRC_XFERDONE);
  // The image is done; only MSG_ENDXFER or MSG_RESET may follow.
  EXPECT_EQ(MemoryTransfer(1 << 20, [](const TW_IMAGEMEMXFER&, const uint8_t*) {}), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  EndAndClose();
}

TEST_P(StandardLibraryTest, ClosingWhileEnabledIsRefused) {
  OpenAndEnable();
  // The refusal must leave the source enabled as it was, or the steps of EndAndClose would fail.
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  EndAndClose();
}

TEST_P(StandardLibraryTest, TransferCountMinusOneAsksForEveryPage) {
  OpenSource(GetParam().file);
  EXPECT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 0xFFFF), TWRC_SUCCESS);
  // 0xFFFF is the 16-bit pattern of -1, and Current reads it unsigned, so the comparison is with
  // 65535 and not with -1.
  EXPECT_EQ(Current(CAP_XFERCOUNT), 0xFFFF);
  EXPECT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 0), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  EXPECT_EQ(Current(CAP_XFERCOUNT), 0xFFFF);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
}

// The manager's blocks come filled with garbage: a one-value of 16 bits
// still holds zeros in the rest of its 32-bit item.
TEST_P(StandardLibraryTest, AContainerInTheManagersMemoryIsZeroPadded) {
  OpenSource(GetParam().file);
  for (const TW_UINT16 cap : {CAP_XFERCOUNT, ICAP_PIXELTYPE}) {
    TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
    ASSERT_EQ(Ds(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability), TWRC_SUCCESS);
    ASSERT_TRUE(fManager->Owns(capability.hContainer));
    const TW_ENTRYPOINT points = fManager->EntryPoint();
    // The whole record is copied because Current looks only at the low 16 bits. If a source wrote
    // just a 16-bit 1 into a block filled with 0xA5, Item would be 0xA5A50001 and its upper half
    // 0xA5A5 instead of 0.
    TW_ONEVALUE one{};
    std::memcpy(&one, points.DSM_MemLock(capability.hContainer), sizeof one);
    points.DSM_MemUnlock(capability.hContainer);
    points.DSM_MemFree(capability.hContainer);
    EXPECT_EQ(capability.ConType, TWON_ONEVALUE) << cap;
    EXPECT_EQ(TW_UINT32{one.Item} >> 16, 0u) << cap;
  }
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
}

// The notice of an enabling that has ended is still in the queue when the
// source is enabled again: it is claimed but announces nothing.
TEST_P(StandardLibraryTest, ANoticeOfAnEarlierEnablingIsIgnored) {
  HWND window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWithoutEntryPoints(window));
  TW_USERINTERFACE ui{0, 0, window};
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  MSG earlier{};
  // Taken off the queue but kept, so that it can be offered during the second enabling.
  ASSERT_TRUE(PeekMessageA(&earlier, nullptr, 0, 0, PM_REMOVE));
  // Disabled before the notice was offered: still in state 5.
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  MSG current{};
  ASSERT_TRUE(PeekMessageA(&current, nullptr, 0, 0, PM_REMOVE));

  // The old message is offered first, while the source is enabled and waiting in state 5, where
  // mistaking it for the current one would show as MSG_XFERREADY.
  TW_EVENT stale{&earlier, MSG_NULL};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &stale), TWRC_DSEVENT);
  EXPECT_EQ(stale.TWMessage, MSG_NULL);
  TW_EVENT fresh{&current, MSG_NULL};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &fresh), TWRC_DSEVENT);
  EXPECT_EQ(fresh.TWMessage, MSG_XFERREADY);
  // The fresh notice has moved the source to state 6, so a reset is needed here, unlike after the
  // first enabling.
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
  DestroyWindow(window);
}

namespace {

template <class T>
T Load(const std::vector<uint8_t>& bytes, size_t at) {
  T value{};
  // A value that would run past the end is left as zero, so a container that is too short shows up
  // as a failed comparison and not as a read outside the vector.
  if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The result is in whatever unit the record holds, centimetres included. Frac counts upwards from
// Whole even for negative numbers: Whole -2 with Frac 32768 is -1.5.
double Inches(const TW_FIX32& f) { return f.Whole + f.Frac / 65536.0; }

// Rounds to the nearest 1/65536 and splits the 32 bits: -1.5 becomes -98304, which is Whole -2 and
// Frac 32768. The value must fit a signed 16-bit whole part.
TW_FIX32 Fix(double value) {
  const auto raw = static_cast<int32_t>(std::lround(value * 65536));
  return TW_FIX32{static_cast<TW_INT16>(raw >> 16), static_cast<TW_UINT16>(raw & 0xFFFF)};
}

bool SameFrame(const TW_FRAME& a, const TW_FRAME& b) {
  const auto near = [](const TW_FIX32& x, const TW_FIX32& y) {
    // The tolerance is about six steps of 1/65536, which leaves room for rounding in unit
    // conversions.
    return std::fabs(Inches(x) - Inches(y)) < 1e-4;
  };
  return near(a.Left, b.Left) && near(a.Top, b.Top) && near(a.Right, b.Right) &&
         near(a.Bottom, b.Bottom);
}

// A frame does not fit the 32-bit item of TW_ONEVALUE, so the container is built by hand: 2 bytes
// of type followed directly by 16 bytes of frame.
std::vector<uint8_t> OneFrame(const TW_FRAME& frame) {
  std::vector<uint8_t> bytes(sizeof(TW_UINT16) + sizeof frame);
  const TW_UINT16 type = TWTY_FRAME;
  std::memcpy(bytes.data(), &type, sizeof type);
  std::memcpy(bytes.data() + sizeof type, &frame, sizeof frame);
  return bytes;
}

}  // namespace

// ICAP_IMAGEFILEFORMAT is the format of DAT_SETUPFILEXFER, both ways.
TEST_P(StandardLibraryTest, OffersTheFileFormatsItWritesAsTheFileSetupsFormat) {
  OpenSource(GetParam().file);
  TW_UINT16 conType = 0;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(GetContainer(ICAP_IMAGEFILEFORMAT, MSG_GET, conType, bytes), TWRC_SUCCESS);
  ASSERT_EQ(conType, TWON_ENUMERATION);
  EXPECT_EQ(Load<TW_UINT16>(bytes, 0), TWTY_UINT16);
  const auto count = Load<TW_UINT32>(bytes, offsetof(TW_ENUMERATION, NumItems));
  std::vector<TW_UINT16> formats;
  // The items are 16 bits each and follow the header without gaps, so item 2 lies 4 bytes after
  // the header.
  for (TW_UINT32 i = 0; i < count; ++i)
    formats.push_back(Load<TW_UINT16>(bytes, kEnumerationHeaderSize + i * sizeof(TW_UINT16)));
  EXPECT_EQ(formats, (std::vector<TW_UINT16>{TWFF_BMP, TWFF_TIFF, TWFF_PNG, TWFF_JFIF}));
  EXPECT_EQ(Load<TW_UINT32>(bytes, offsetof(TW_ENUMERATION, CurrentIndex)), 0u);
  EXPECT_EQ(Current(ICAP_IMAGEFILEFORMAT), TWFF_BMP);

  ASSERT_EQ(SetOne(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_PNG), TWRC_SUCCESS);
  TW_SETUPFILEXFER setup{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &setup), TWRC_SUCCESS);
  EXPECT_EQ(setup.Format, TWFF_PNG);
  std::strcpy(setup.FileName, "page.tif");
  setup.Format = TWFF_TIFF;
  ASSERT_EQ(Ds(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_IMAGEFILEFORMAT), TWFF_TIFF);

  // TWFF_PICT is not among the formats offered above. The refusal must keep TIFF, which was set
  // through the file setup.
  EXPECT_EQ(SetOne(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_PICT), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  EXPECT_EQ(Current(ICAP_IMAGEFILEFORMAT), TWFF_TIFF);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
}

// ICAP_FRAMES is one frame, the frame of DAT_IMAGELAYOUT, both ways.
TEST_P(StandardLibraryTest, FramesIsTheOneFrameOfTheImageLayout) {
  OpenSource(GetParam().file);
  // The frame starts right after the 16-bit type, the layout that OneFrame writes.
  const auto frames = [this](TW_UINT16 msg) {
    TW_UINT16 conType = 0;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(GetContainer(ICAP_FRAMES, msg, conType, bytes), TWRC_SUCCESS) << msg;
    EXPECT_EQ(conType, TWON_ONEVALUE);
    EXPECT_EQ(Load<TW_UINT16>(bytes, 0), TWTY_FRAME);
    return Load<TW_FRAME>(bytes, sizeof(TW_UINT16));
  };
  const auto layout = [this] {
    TW_IMAGELAYOUT l{};
    EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &l), TWRC_SUCCESS);
    return l.Frame;
  };
  const TW_FRAME initial = layout();
  EXPECT_TRUE(SameFrame(frames(MSG_GET), initial));
  EXPECT_TRUE(SameFrame(frames(MSG_GETDEFAULT), initial));

  // Centimetres, so that both edges are whole steps of every device.
  ASSERT_EQ(SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_CENTIMETERS), TWRC_SUCCESS);
  // Edges, not sizes: left 1, top 2, right 5 and bottom 7 make a frame 4 cm wide and 5 cm high.
  const TW_FRAME small{Fix(1), Fix(2), Fix(5), Fix(7)};
  ASSERT_EQ(SetContainer(ICAP_FRAMES, TWON_ONEVALUE, OneFrame(small)), TWRC_SUCCESS);
  EXPECT_TRUE(SameFrame(layout(), small));
  EXPECT_TRUE(SameFrame(frames(MSG_GETCURRENT), small));

  TW_IMAGELAYOUT set{};
  set.Frame = TW_FRAME{Fix(0), Fix(0), Fix(4), Fix(3)};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &set), TWRC_SUCCESS);
  EXPECT_TRUE(SameFrame(frames(MSG_GETCURRENT), set.Frame));

  // Beyond the glass: kept inside it, and said so.
  const TW_FRAME huge{Fix(0), Fix(0), Fix(5000), Fix(5000)};
  ASSERT_EQ(SetContainer(ICAP_FRAMES, TWON_ONEVALUE, OneFrame(huge)), TWRC_CHECKSTATUS);
  const TW_FRAME kept = frames(MSG_GETCURRENT);
  EXPECT_LT(Inches(kept.Right), 5000);
  EXPECT_GT(Inches(kept.Right), 0);
  EXPECT_TRUE(SameFrame(layout(), kept));

  // Nothing left of an empty frame: refused, the frame as it was.
  const TW_FRAME empty{Fix(2), Fix(2), Fix(2), Fix(3)};
  EXPECT_EQ(SetContainer(ICAP_FRAMES, TWON_ONEVALUE, OneFrame(empty)), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  EXPECT_TRUE(SameFrame(layout(), kept));

  TW_CAPABILITY reset{ICAP_FRAMES, TWON_DONTCARE16, nullptr};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &reset), TWRC_SUCCESS);
  // The reset hands back a container, which belongs to the application and would otherwise stay in
  // the manager's count.
  fManager->EntryPoint().DSM_MemFree(reset.hContainer);
  // Compared with the default as read now, because the initial frame was read before the unit
  // became centimetres.
  EXPECT_TRUE(SameFrame(layout(), frames(MSG_GETDEFAULT)));
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
}

TEST_P(StandardEntryPointTest, IsRefusedWithItsConditionCode) {
  const auto& [library, c] = GetParam();
  if (c.afterOpening) {
    OpenSource(library.file);
  } else {
    LoadManager(library.file);
    // Open normally assigns this Id. Nothing is opened here, so the application gets it by hand.
    fApp.Id = 1;
  }
  TW_ENTRYPOINT points = fManager->EntryPoint();
  // EntryPoint() fills in the full size, and the case replaces it: 8 for the short record.
  points.Size = c.size;
  EXPECT_EQ(Ds(DG_CONTROL, DAT_ENTRYPOINT, c.msg, &points), TWRC_FAILURE);
  EXPECT_EQ(Condition(), c.condition);
  if (c.afterOpening) {
    EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
  }
}

std::string EntryPointCaseName(
    const ::testing::TestParamInfo<std::tuple<OurLibrary, EntryPointRefusal>>& info) {
  // The test framework accepts only letters, digits and underscores here and needs each name to be
  // unique, so a library's name must keep to that.
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

}  // namespace korvel::test
