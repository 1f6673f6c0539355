// The source's dialog over the test backend's options, on the offscreen
// platform: the editor each option type calls for, inactive options greyed
// and brought back when another option changes them, and the presses
// reaching the application through DAT_EVENT.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

#include "dialog_finder.h"
#include "progress_watcher.h"
#include "sane_fixture.h"
#include "win/memory.h"

namespace korvel::test {
namespace {

using namespace twain;

class SaneDialogTest : public SaneSourceTest {
 protected:
  // Returns a value, so it can only use EXPECT, which does not stop the test. Callers must
  // therefore check the pointer for null before they use it.
  QDialog* OpenDialog() {
    Open({{"enable-test-options", "true"}});
    EXPECT_EQ(Enable(true), TWRC_SUCCESS);
    QDialog* dialog = VisibleDialog(kFirstDevice);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }

  template <class Editor>
  static Editor* EditorOf(const QDialog& dialog, const char* option) {
    // Editors carry the option's name as their object name. The search matches name and widget
    // type together, so null also means that the option got a different kind of editor.
    return dialog.findChild<Editor*>(option);
  }
};

// The constraint decides as much as the type: a range gives a spin box, a list of words or strings
// a combo box, and an array of integers or a free string a line edit. Integer and fixed-point
// ranges share the double spin box.
TEST_F(SaneDialogTest, EveryOptionTypeHasItsEditor) {
  QDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(EditorOf<QCheckBox>(*dialog, "bool-soft-select-soft-detect"), nullptr);
  EXPECT_NE(EditorOf<QDoubleSpinBox>(*dialog, "int-constraint-range"), nullptr);
  EXPECT_NE(EditorOf<QComboBox>(*dialog, "int-constraint-word-list"), nullptr);
  EXPECT_NE(EditorOf<QLineEdit>(*dialog, "int-constraint-array"), nullptr);
  EXPECT_NE(EditorOf<QDoubleSpinBox>(*dialog, "fixed-constraint-range"), nullptr);
  EXPECT_NE(EditorOf<QLineEdit>(*dialog, "string"), nullptr);
  EXPECT_NE(EditorOf<QComboBox>(*dialog, "string-constraint-string-list"), nullptr);
  EXPECT_NE(EditorOf<QPushButton>(*dialog, "button"), nullptr);
  EXPECT_NE(EditorOf<QComboBox>(*dialog, "mode"), nullptr);
  // A read-only option is shown but cannot be changed.
  QCheckBox* readOnly = EditorOf<QCheckBox>(*dialog, "bool-soft-detect");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_FALSE(readOnly->isEnabled());
}

TEST_F(SaneDialogTest, AnOptionThatChangesOthersRefreshesThem) {
  QDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  QCheckBox* threePass = EditorOf<QCheckBox>(*dialog, "three-pass");
  ASSERT_NE(threePass, nullptr);
  EXPECT_FALSE(threePass->isEnabled()) << "three-pass belongs to colour";
  QComboBox* mode = EditorOf<QComboBox>(*dialog, "mode");
  ASSERT_NE(mode, nullptr);
  mode->setCurrentText("Color");
  // Qt sends textActivated only when the user picks an entry, not for setCurrentText, so the
  // signal is sent by hand. Without it the dialog would show the new mode but nothing would react
  // to it.
  emit mode->textActivated("Color");
  // The option set was read again; the form may have been rebuilt.
  threePass = EditorOf<QCheckBox>(*dialog, "three-pass");
  ASSERT_NE(threePass, nullptr);
  EXPECT_TRUE(threePass->isEnabled());
  // The application's view through the capability has to follow a change made in the dialog.
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_RGB);
}

TEST_F(SaneDialogTest, ScanDeliversWhatTheDialogSet) {
  Configure({{"enable-test-options", "true"}});
  // The opening is spelled out here, not left to OpenDialog, so that the reference image is read
  // after the backend is configured and before the source is opened.
  const Image expected = ReadWithLibsane("test:0", {{"mode", std::string("Color")}});
  OpenManager();
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  QDialog* dialog = VisibleDialog(kFirstDevice);
  ASSERT_NE(dialog, nullptr);
  QComboBox* mode = EditorOf<QComboBox>(*dialog, "mode");
  ASSERT_NE(mode, nullptr);
  mode->setCurrentText("Color");
  emit mode->textActivated("Color");
  // The changed mode alone must not announce an image; only the press on Scan may.
  EXPECT_EQ(NextSourceMessage(), MSG_NULL) << "nothing before the user presses";
  ASSERT_TRUE(Click(*dialog, "Scan"));
  ASSERT_EQ(NextSourceMessage(), MSG_XFERREADY);
  EXPECT_EQ(FirstDifference(expected, MemoryTransfer(1 << 16, true)), "");
  EXPECT_EQ(EndTransfer(), 0);
  EXPECT_TRUE(ButtonOf(*dialog, "Scan")->isEnabled()) << "ready for the next scan";
}

// The source does not close itself. It sends a request, and closing is left to the application.
TEST_F(SaneDialogTest, CancelAsksTheApplicationToClose) {
  QDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(Click(*dialog, "Cancel"));
  EXPECT_EQ(NextSourceMessage(), MSG_CLOSEDSREQ);
}

// Enabled for settings only, the dialog ends with OK in place of Scan, and the application is told
// that the settings were accepted, not that an image is ready.
TEST_F(SaneDialogTest, SettingsOnlyShowsOkAndReportsIt) {
  Open();
  ASSERT_EQ(Enable(true, MSG_ENABLEDSUIONLY), TWRC_SUCCESS);
  QDialog* dialog = VisibleDialog(kFirstDevice);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(Click(*dialog, "OK"));
  EXPECT_EQ(NextSourceMessage(), MSG_CLOSEDSOK);
}

struct FitCase {
  // Also becomes the end of the test's name, so it may hold only letters and digits.
  const char* name;
  bool testOptions;  // the test backend's many extra options, some with long titles
};

class SaneDialogFitTest : public SaneDialogTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(SaneDialogFitTest, TheDialogOpensAsWideAsItsFormAndWithinTheScreen) {
  Open({{"enable-test-options", GetParam().testOptions ? "true" : "false"}});
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  QDialog* dialog = VisibleDialog(kFirstDevice);
  ASSERT_NE(dialog, nullptr);
  // Lets pending layout and resize events take effect; the sizes read below could otherwise be
  // those from before the layout.
  QApplication::processEvents();
  const auto* scroll = dialog->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  const QWidget* form = scroll->widget();
  ASSERT_NE(form, nullptr);
  const QRect screen = dialog->screen()->availableGeometry();
  // Eight tenths of the screen's width divide the cases. On a screen 800 wide, a form that wants
  // less than 640 must show uncut and without a horizontal scroll bar, while a wider one may
  // scroll once the dialog itself has at least 640.
  if (form->sizeHint().width() < screen.width() * 8 / 10) {
    EXPECT_GE(scroll->viewport()->width(), form->sizeHint().width())
        << "the form's columns are cut";
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
  } else {
    EXPECT_GE(dialog->width(), screen.width() * 8 / 10) << "a wide form gets the screen's width";
  }
  EXPECT_TRUE(screen.contains(dialog->geometry()))
      << "dialog " << dialog->geometry().width() << "x" << dialog->geometry().height()
      << " on a screen of " << screen.width() << "x" << screen.height();
  // Vertical scrolling is accepted only if the dialog already takes at least half of the screen's
  // height.
  if (scroll->viewport()->height() < form->sizeHint().height()) {
    EXPECT_GE(dialog->height(), screen.height() / 2) << "a long form gets the screen's height";
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SaneDialogFitTest,
                         ::testing::Values(FitCase{"Standard", false},
                                           FitCase{"TestOptions", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// A slow device: its reader waits 100 ms before each buffer it passes on,
// some seconds for the page.
const std::map<std::string, std::string> kSlowDevice{{"read-delay", "true"},
                                                     {"read-delay-duration", "100000"}};

TEST_F(SaneDialogTest, ASlowScanShowsProgressAndItsCancelKeepsTheRowsReceived) {
  Open(kSlowDevice);
  StartTransfer();
  // The full length is noted before the transfer, to show afterwards that the rows received are
  // fewer.
  const int32_t length = ImageInfo().ImageLength;
  // Has to exist before the transfer starts, because MemoryTransfer returns only when the transfer
  // has ended.
  Watcher watcher("Cancel");
  TW_UINT16 rc = 0;
  // Passing &rc keeps MemoryTransfer from expecting a completed transfer. It stops at the first
  // code that is neither success nor done, and the image keeps the rows of the strips before it.
  const Image image = MemoryTransfer(4096, true, &rc);
  ASSERT_TRUE(watcher.Seen());
  EXPECT_TRUE(watcher.Texts().contains(kFirstDevice)) << watcher.Texts().toStdString();
  EXPECT_EQ(rc, TWRC_CANCEL);
  EXPECT_GT(image.height, 0);
  EXPECT_LT(image.height, length);
  EXPECT_EQ(EndTransfer(), 0);
}

// The application's own window, asking to be painted again on every tick
// of its timer.
class BusyWindow : public QWidget {
 public:
  BusyWindow() {
    resize(200, 100);
    show();
    startTimer(5);
  }
  int Paints() const { return fPaints; }

 protected:
  // update() only asks for a paint; the paint happens when events are processed. The count
  // therefore grows during a transfer only if the source lets events run while it waits.
  void timerEvent(QTimerEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override { ++fPaints; }

 private:
  int fPaints = 0;
};

// The device pauses 200 ms after each buffer it passes on (some dozen
// rows), so a strip of one row now and then waits for it; the
// application's window goes on painting meanwhile, not only between rows.
TEST_F(SaneDialogTest, TheApplicationsWindowPaintsWhileTheDeviceIsSlowWithinARow) {
  Open({{"read-delay", "true"}, {"read-delay-duration", "200000"}});
  StartTransfer();
  const TW_IMAGEINFO info = ImageInfo();
  // Room for exactly one packed row, so each request is for a single row and the wait for the
  // device falls inside one strip.
  const uint32_t rowBytes = (static_cast<uint32_t>(info.ImageWidth) * info.BitsPerPixel + 7) / 8;
  BusyWindow window;
  HGLOBAL block = GlobalAlloc(GHND, rowBytes);
  TW_UINT16 rc = TWRC_SUCCESS;
  // The largest count of one strip is what matters, not the sum: rows from a buffer that has
  // already arrived come back at once, and only the strip that waits shows painting within a row.
  // A 5 ms timer can tick about 40 times in the 200 ms pause, of which 5 paints are demanded.
  int mostPaintsInAStrip = 0;
  while (rc == TWRC_SUCCESS) {
    TW_IMAGEMEMXFER xfer = StripRequest(rowBytes, block, nullptr);
    const int before = window.Paints();
    rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    mostPaintsInAStrip = std::max(mostPaintsInAStrip, window.Paints() - before);
  }
  GlobalFree(block);
  EXPECT_EQ(rc, TWRC_XFERDONE);
  EXPECT_EQ(EndTransfer(), 0);
  // Events only as a row arrives paint the window once or twice per strip.
  EXPECT_GE(mostPaintsInAStrip, 5);
}

struct FailureCase {
  const char* name;
  const char* status;  // the backend's answer to every read
  TW_UINT16 cc;
  // A part of the message the user must see, not its full text.
  const char* words;
};

class SaneFailureTest : public SaneDialogTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SaneFailureTest, TheDevicesReasonIsToldBeforeTheFailure) {
  Open({{"read-status-code", GetParam().status}});
  StartTransfer();
  // Set up before the transfer, since the message appears while NativeTransfer is still running.
  Watcher watcher("OK");
  TW_UINT16 rc = 0;
  NativeTransfer(&rc);
  EXPECT_EQ(rc, TWRC_FAILURE);
  // Asked for directly after the failed transfer, so that it belongs to that failure. A jam, for
  // example, must give TWCC_PAPERJAM as well as a message with "jammed" in it.
  EXPECT_EQ(Condition(), GetParam().cc);
  ASSERT_TRUE(watcher.Seen()) << "the failure came without the message";
  EXPECT_TRUE(watcher.Texts().contains(GetParam().words)) << watcher.Texts().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, SaneFailureTest,
    ::testing::Values(FailureCase{"Jammed", "SANE_STATUS_JAMMED", TWCC_PAPERJAM, "jammed"},
                      FailureCase{"CoverOpen", "SANE_STATUS_COVER_OPEN", TWCC_INTERLOCK, "cover"},
                      FailureCase{"NoMemory", "SANE_STATUS_NO_MEM", TWCC_LOWMEMORY, "memory"},
                      FailureCase{"AccessDenied", "SANE_STATUS_ACCESS_DENIED", TWCC_DENIED,
                                  "denied"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SaneDialogTest, WithoutIndicatorsAFailureIsSilent) {
  Open({{"read-status-code", "SANE_STATUS_JAMMED"}});
  // Set before the transfer starts, as capabilities are negotiated while the source is open but
  // not yet enabled.
  ASSERT_EQ(SetOne(CAP_INDICATORS, TWTY_BOOL, 0), TWRC_SUCCESS);
  StartTransfer();
  Watcher watcher;
  TW_UINT16 rc = 0;
  NativeTransfer(&rc);
  EXPECT_EQ(rc, TWRC_FAILURE);
  // The failure still reaches the application through the return code; only the message is left
  // out.
  EXPECT_FALSE(watcher.Seen());
}

}  // namespace
}  // namespace korvel::test
