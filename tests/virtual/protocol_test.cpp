// States, status, events and the dialog modes of the virtual scanner.
#include <cctype>
#include <cstring>

#include "vscan_fixture.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/window.h"

namespace korvel::test {
namespace {

using namespace twain;

// Sends TWAIN triplets to the virtual scanner and checks the protocol around a scan: refusals by
// state, condition codes, source events, the dialog modes, custom data and the request journal.
// The text given to Open is a profile that selects the device's behaviour, so a test opens first
// and only then enables. Enabling makes the source queue a notice, which reaches the application
// through a window message handed to MSG_PROCESSEVENT. Tables of triplets and dialog cases feed a
// loop or a parameterised test, and the fixture holds the manager, application, source and window
// shared by all steps of a test.
struct WrongState {
  const char* name;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
};

// Triplets that a source in state 4 (open, not enabled) must refuse.
const WrongState kRefusedInState4[] = {
    {"DISABLEDS", DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS},
    {"PROCESSEVENT", DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT},
    {"ENDXFER", DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER},
    {"RESET pending", DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET},
    {"IMAGEINFO", DG_IMAGE, DAT_IMAGEINFO, MSG_GET},
    {"IMAGEMEMXFER", DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET},
    {"IMAGENATIVEXFER", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET},
    {"IMAGEFILEXFER", DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET},
};

// Triplets that belong to state 4 and are refused once the source is enabled.
const WrongState kRefusedInState5[] = {
    {"ENABLEDS", DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS},
    {"CAPABILITY SET", DG_CONTROL, DAT_CAPABILITY, MSG_SET},
    {"CAPABILITY RESET", DG_CONTROL, DAT_CAPABILITY, MSG_RESET},
    {"IMAGELAYOUT SET", DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET},
    {"CUSTOMDSDATA GET", DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET},
    {"IMAGEINFO", DG_IMAGE, DAT_IMAGEINFO, MSG_GET},
    {"IMAGENATIVEXFER", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET},
};

// Large enough for any record of these triplets.
struct AnyRecord {
  // Aligned to 8 because the same bytes stand in for different TWAIN records, some of which hold
  // pointers. Zeroed so that a request does not start from leftover stack contents.
  alignas(8) uint8_t bytes[512] = {};
};

class VirtualStateTest : public VirtualScannerTest {};

TEST_F(VirtualStateTest, TripletsOutOfTheirStatesFailWithSequenceError) {
  // Custom data is switched on so that the CUSTOMDSDATA row below is refused for its state and not
  // for a feature the device lacks.
  Open("custom_data = true\nsettings_dialog_action = ok\n");
  for (const WrongState& t : kRefusedInState4) {
    AnyRecord record;
    // The return code and the condition code are compared together, since TWRC_FAILURE alone would
    // also fit a bad value or an unknown triplet.
    EXPECT_EQ(Request(t.dg, t.dat, t.msg, &record),
              std::make_pair(TW_UINT16{TWRC_FAILURE}, TW_UINT16{TWCC_SEQERROR}))
        << t.name << " in state 4";
  }
  // Enabled with no transfer announced: the settings dialog.
  ASSERT_EQ(Enable(true, MSG_ENABLEDSUIONLY), TWRC_SUCCESS);
  // IMAGEINFO and IMAGENATIVEXFER appear in both tables: they need a transfer to be ready, and
  // state 5 without a notice is still too early.
  for (const WrongState& t : kRefusedInState5) {
    AnyRecord record;
    TW_CAPABILITY capability{ICAP_XRESOLUTION, TWON_DONTCARE16, nullptr};
    // A capability request gets a real TW_CAPABILITY, though without a container; the expected
    // sequence error means that the state, not the null container, decides the answer. The cast
    // gives the two unrelated pointer types a common type for the conditional.
    void* data = t.dat == DAT_CAPABILITY ? static_cast<void*>(&capability) : &record;
    EXPECT_EQ(Request(t.dg, t.dat, t.msg, data),
              std::make_pair(TW_UINT16{TWRC_FAILURE}, TW_UINT16{TWCC_SEQERROR}))
        << t.name << " in state 5";
  }
}

TEST_F(VirtualStateTest, WalksFromFourToSevenAndBack) {
  Open("");
  StartTransfer();
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
  // One image is waiting before it is taken. Ending it leaves none, and that is what returns the
  // source to state 5, where MSG_DISABLEDS is accepted.
  EXPECT_EQ(pending.Count, 1);
  NativeTransfer();
  EXPECT_EQ(EndTransfer(), 0);
  TW_USERINTERFACE ui{};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);

  const std::vector<VscanRequest> journal = Journal();
  std::vector<std::string> states;
  for (const VscanRequest& r : journal) {
    // Each entry carries the state in which the request arrived, not the one it led to, so
    // enabling is noted as MSG_ENABLEDS@4. Status queries are left out because they do not move
    // the source through its states.
    if (r.dat != "DAT_STATUS" && r.state != "-") states.push_back(r.msg + "@" + r.state);
  }
  // The manager hands the notice over at the event; the batch begins with the first request about
  // it.
  const std::vector<std::string> expected{"MSG_OPENDS@3", "MSG_ENABLEDS@4", "MSG_GET@6",
                                          "MSG_GET@6",    "MSG_ENDXFER@7",  "MSG_DISABLEDS@5"};
  // The first MSG_GET@6 is the pending count and the second the native transfer. Only after that
  // transfer is the source in state 7, where MSG_ENDXFER arrives.
  EXPECT_EQ(states, expected);
}

TEST_F(VirtualStateTest, StatusReportsTheLastConditionOnceAndUnknownTripletsAreRefused) {
  Open("");
  AnyRecord record;
  // DAT_PENDINGXFERS is a known data type but has no MSG_GETFIRST, so the refusal concerns the
  // protocol and not the record passed.
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_GETFIRST, &record), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADPROTOCOL);
  // Reading the condition clears it. A caller therefore gets the reason for a failure once and
  // must keep it if it is needed again.
  EXPECT_EQ(Condition(), TWCC_SUCCESS);
  // Here the triplet itself is valid and only the null record is wrong, which gives TWCC_BADVALUE
  // instead of TWCC_BADPROTOCOL.
  EXPECT_EQ(Ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, nullptr), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
}

TEST_F(VirtualStateTest, CloseIsRefusedWhileEnabled) {
  Open("");
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  // Closing a source is addressed to the manager, hence the null destination. The status below is
  // asked with a null destination too, so that it answers for this request.
  EXPECT_EQ(fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource),
            TWRC_FAILURE);
  TW_STATUS status{};
  ASSERT_EQ(fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status),
            TWRC_SUCCESS);
  EXPECT_EQ(status.ConditionCode, TWCC_SEQERROR);
}

class VirtualEventTest : public VirtualScannerTest {};

TEST_F(VirtualEventTest, OnlyItsOwnMessageIsASourceEvent) {
  Open("");
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  MSG other{fWindow, WM_USER + 7, 0, 0, 0, {}};
  // TWMessage starts at an arbitrary non-zero value, so finding MSG_NULL afterwards proves that
  // the field was written and not just left alone.
  TW_EVENT event{&other, 0x1234};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_NULL);

  MSG posted{};
  // Without a window or message filter this takes the first message in the queue. PM_REMOVE makes
  // the test its only owner, so it can be handed over by hand.
  ASSERT_TRUE(PeekMessageA(&posted, nullptr, 0, 0, PM_REMOVE));
  // The manager's wake-up for the source's notice.
  EXPECT_EQ(posted.hwnd, fWindow);
  EXPECT_EQ(posted.message, static_cast<UINT>(WM_NULL));
  // TWMessage starts at MSG_NULL here, the reverse of the case above, so MSG_XFERREADY must have
  // been filled in by the call.
  TW_EVENT ours{&posted, MSG_NULL};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ours), TWRC_DSEVENT);
  EXPECT_EQ(ours.TWMessage, MSG_XFERREADY);
}

TEST_F(VirtualEventTest, NoticeOfAnEarlierEnablingIsSwallowed) {
  Open("");
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  MSG stale{};
  // The wake-up is taken from the queue but not passed on, so the first enabling ends with its
  // notice still undelivered.
  ASSERT_TRUE(PeekMessageA(&stale, nullptr, 0, 0, PM_REMOVE));
  TW_USERINTERFACE ui{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  TW_EVENT event{&stale, MSG_NULL};
  // The source is enabled again and has a notice of its own, yet the old message must not release
  // it. The new notice still arrives afterwards through its own message.
  EXPECT_EQ(Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_NULL);
  EXPECT_EQ(NextSourceMessage(), MSG_XFERREADY);
}

// One way of enabling the source, with the return code of the enabling and the first notice
// expected after it.
struct DialogCase {
  const char* name;
  const char* profile;
  bool showUI;
  TW_UINT16 enable;
  TW_UINT16 enableRc;
  TW_UINT16 message;
};

// A confirmed settings dialog gives MSG_CLOSEDSOK, while a cancelled one gives MSG_CLOSEDSREQ as
// an ordinary dialog does. In the last row the application asks for no dialog but the device
// insists: enabling still takes effect, TWRC_CHECKSTATUS says it was not as requested, and the
// user's cancel proves the dialog was there.
const DialogCase kDialogCases[] = {
    {"no dialog", "", false, MSG_ENABLEDS, TWRC_SUCCESS, MSG_XFERREADY},
    {"user scans", "dialog_action = scan\n", true, MSG_ENABLEDS, TWRC_SUCCESS, MSG_XFERREADY},
    {"user cancels", "dialog_action = cancel\n", true, MSG_ENABLEDS, TWRC_SUCCESS, MSG_CLOSEDSREQ},
    {"settings ok", "settings_dialog_action = ok\n", true, MSG_ENABLEDSUIONLY, TWRC_SUCCESS,
     MSG_CLOSEDSOK},
    {"settings cancel", "settings_dialog_action = cancel\n", true, MSG_ENABLEDSUIONLY, TWRC_SUCCESS,
     MSG_CLOSEDSREQ},
    {"dialog cannot be switched off", "ui_controllable = false\ndialog_action = cancel\n", false,
     MSG_ENABLEDS, TWRC_CHECKSTATUS, MSG_CLOSEDSREQ},
};

// Serves both the parameterised test and the plain TEST_F cases below. The plain ones have no
// parameter, so they must not call GetParam.
class VirtualDialogTest : public VirtualScannerTest,
                          public ::testing::WithParamInterface<DialogCase> {};

TEST_P(VirtualDialogTest, AnnouncesWhatTheUserDoes) {
  const DialogCase& c = GetParam();
  Open(c.profile);
  EXPECT_EQ(Enable(c.showUI, c.enable), c.enableRc);
  EXPECT_EQ(NextSourceMessage(), c.message);
}

INSTANTIATE_TEST_SUITE_P(Modes, VirtualDialogTest, ::testing::ValuesIn(kDialogCases),
                         [](const auto& p) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "user scans" becomes user_scans. Names must still differ
                           // after the replacement.
                           std::string name = p.param.name;
                           for (char& ch : name) {
                             // The cast is needed because std::isalnum is undefined for negative
                             // values, which a plain char can hold.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(VirtualDialogTest, WithItsDialogTheUserClosesItAfterTheScan) {
  Open("dialog_action = scan\n");
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  ASSERT_EQ(NextSourceMessage(), MSG_XFERREADY);
  NativeTransfer();
  EXPECT_EQ(EndTransfer(), 0);
  // The source stays enabled after the last image because its dialog is still open. The
  // application learns that it may disable the source from this second notice.
  EXPECT_EQ(NextSourceMessage(), MSG_CLOSEDSREQ);
}

TEST_F(VirtualDialogTest, UserScansAsOftenAsTheProfileSaysThenCloses) {
  // The first scan is announced on enabling. The second needs WaitForSourceMessage, because
  // NextSourceMessage finds nothing while the application is not waiting; the close request
  // follows the second scan at once.
  Open("dialog_scans = 2\n");
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  ASSERT_EQ(NextSourceMessage(), MSG_XFERREADY);
  NativeTransfer();
  EXPECT_EQ(EndTransfer(), 0);
  EXPECT_EQ(NextSourceMessage(), MSG_NULL) << "no press while the application is still busy";
  ASSERT_EQ(WaitForSourceMessage(), MSG_XFERREADY) << "pressed once the application waits";
  NativeTransfer();
  EXPECT_EQ(EndTransfer(), 0);
  EXPECT_EQ(NextSourceMessage(), MSG_CLOSEDSREQ);
}

TEST_F(VirtualDialogTest, DialogLeftToTheOwnerStaysOpenAfterTheLastScan) {
  Open("dialog_scans = 2\ndialog_close = owner\n");
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  ASSERT_EQ(NextSourceMessage(), MSG_XFERREADY);
  NativeTransfer();
  EXPECT_EQ(EndTransfer(), 0);
  ASSERT_EQ(WaitForSourceMessage(), MSG_XFERREADY);
  NativeTransfer();
  EXPECT_EQ(EndTransfer(), 0);
  // No close request follows the second scan, so the application has to end the session itself
  // with MSG_DISABLEDS.
  EXPECT_EQ(NextSourceMessage(), MSG_NULL);
  TW_USERINTERFACE ui{};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
}

class VirtualCustomDataTest : public VirtualScannerTest {};

TEST_F(VirtualCustomDataTest, SettingsRoundTripIntoAFreshConnection) {
  Open("custom_data = true\ncustom_data_text = factory calibration\n");
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 150), TWRC_SUCCESS);
  ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
  TW_IMAGELAYOUT layout{};
  // The edges are left, top, right and bottom, each a whole part and a fraction in 65536ths. The
  // right edge is 4 + 0x8000/65536 = 4.5.
  layout.Frame = TW_FRAME{{1, 0}, {2, 0}, {4, 0x8000}, {6, 0}};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS);
  TW_CUSTOMDSDATA saved{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, &saved), TWRC_SUCCESS);
  ASSERT_GT(TW_UINT32{saved.InfoLength}, 0u);
  // GlobalSize may exceed the size asked for, so the block need only be at least as long as the
  // stated length.
  ASSERT_GE(GlobalSize(static_cast<HGLOBAL>(saved.hData)), TW_UINT32{saved.InfoLength});

  ASSERT_EQ(fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource),
            TWRC_SUCCESS);
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  // The new connection is back at the default of 100. Without this check, the 150 read below could
  // be a value that survived the closing instead of one from the block.
  EXPECT_EQ(Current(ICAP_XRESOLUTION), 100);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &saved), TWRC_SUCCESS);
  // The application still owns the block after MSG_SET and frees it. The values are read only
  // afterwards, so the source must not depend on the block any longer.
  GlobalFree(static_cast<HGLOBAL>(saved.hData));
  EXPECT_EQ(Current(ICAP_XRESOLUTION), 150);
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_GRAY);
  TW_IMAGELAYOUT restored{};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &restored), TWRC_SUCCESS);
  // The right edge is the one with a fraction, so it shows that 4.5 is restored exactly and not
  // rounded to a whole number.
  EXPECT_EQ(restored.Frame.Right.Whole, 4);
  EXPECT_EQ(restored.Frame.Right.Frac, 0x8000);
}

TEST_F(VirtualCustomDataTest, ABlockItCannotReadIsRefusedAndChangesNothing) {
  Open("custom_data = true\n");
  const std::string bad = "something else\n";
  // GHND gives a movable block, so it has to be locked to obtain a pointer for writing and
  // unlocked before it is handed over.
  HGLOBAL block = GlobalAlloc(GHND, bad.size());
  std::memcpy(GlobalLock(block), bad.data(), bad.size());
  GlobalUnlock(block);
  TW_CUSTOMDSDATA data{static_cast<TW_UINT32>(bad.size()), block};
  EXPECT_EQ(Request(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &data),
            std::make_pair(TW_UINT16{TWRC_FAILURE}, TW_UINT16{TWCC_BADVALUE}));
  // The same 15-byte text is now declared as 115 bytes. The source must refuse a length that the
  // block does not hold instead of reading past its end.
  TW_CUSTOMDSDATA longer{static_cast<TW_UINT32>(bad.size() + 100), block};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &longer), TWRC_FAILURE);
  GlobalFree(block);
  EXPECT_EQ(Current(ICAP_XRESOLUTION), 100);
}

class VirtualJournalTest : public VirtualScannerTest {};

TEST_F(VirtualJournalTest, RecordsTheValuesSentAndTheOutcome) {
  Open("");
  EXPECT_EQ(SetFix32(ICAP_XRESOLUTION, 300), TWRC_SUCCESS);
  const std::vector<VscanRequest> journal = Journal();
  ASSERT_FALSE(journal.empty());
  // The last entry is the MSG_SET itself, so a successful setting must not be followed by another
  // journalled request.
  const VscanRequest& set = journal.back();
  EXPECT_EQ(set.dg, "DG_CONTROL");
  EXPECT_TRUE(set.Is("DAT_CAPABILITY", "MSG_SET"));
  EXPECT_EQ(set.state, "4");
  EXPECT_EQ(set.rc, "TWRC_SUCCESS");
  EXPECT_EQ(set.cc, "TWCC_SUCCESS");
  // Capabilities are journalled by number in hexadecimal, ICAP_XRESOLUTION being 0x1118, while
  // containers and item types appear by name without their TWAIN prefix.
  EXPECT_EQ(set.Field("cap"), "0x1118");
  EXPECT_EQ(set.Field("con"), "ONEVALUE");
  EXPECT_EQ(set.Field("type"), "FIX32");
  EXPECT_EQ(set.Field("value"), "300");
  EXPECT_EQ(set.Field("app"), std::to_string(fApp.Id));
}

}  // namespace
}  // namespace korvel::test
