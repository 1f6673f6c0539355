// The virtual scanner's own dialog, shown at enabling with the dialog on.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressBar>
#include <cstring>
#include <string>
#include <vector>

#include "dialog_finder.h"
#include "vcl/form.h"
#include "vscan_fixture.h"
#include "win/hook.h"
#include "win/memory.h"
#include "win/window.h"

namespace korvel::test {
namespace {

using namespace twain;

// Activations the CBT hook heard of; it moves each window as a centring
// hook does.
std::vector<HWND> gActivated;
// An unlikely spot for a dialog to open at by itself, so finding it there shows that the hook's
// move was kept.
constexpr int kHookLeft = 123;
constexpr int kHookTop = 45;

LRESULT CALLBACK RecordActivation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    const auto window = reinterpret_cast<HWND>(wParam);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
    // Either bit is enough: WS_DLGFRAME is part of WS_CAPTION, so captioned windows count as well
    // as popups. Others are neither recorded nor moved.
    if ((style & (WS_POPUP | WS_DLGFRAME)) != 0) {
      gActivated.push_back(window);
      // The zero size is ignored because of SWP_NOSIZE, and SWP_NOACTIVATE keeps the move from
      // causing another activation inside the hook.
      SetWindowPos(window, nullptr, kHookLeft, kHookTop, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // The result has to be passed on, since a non-zero return from a CBT hook would prevent the
  // activation.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The application's form, and a hidden proxy window owned by it as the
// parent given at enabling, as the engine gives it.
class ScanDialogTest : public VirtualScannerTest {
 protected:
  void SetUp() override {
    VirtualScannerTest::SetUp();
    fForm.SetCaption("Calling window");
    fForm.SetClientWidth(500);
    fForm.SetClientHeight(400);
    fForm.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.Widget()));
    // The base fixture's plain window gives way to the proxy, which the tests then use as the
    // parent window of the source.
    DestroyWindow(fWindow);
    // Without WS_VISIBLE the proxy stays hidden, and since it is a popup, the form's handle makes
    // it an owned window, not a child.
    fWindow =
        CreateWindowExA(0, "STATIC", "Acquire Proxy", WS_POPUPWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, fForm.Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(fWindow, nullptr);
  }

  // The dialog of the device, visible now.
  QDialog* Dialog() { return VisibleDialog(kDeviceName); }

  TForm fForm{nullptr};
};

// One press: how the source is enabled, which button is clicked, and the message the application
// should then receive.
struct PressCase {
  const char* name;
  TW_UINT16 enable;
  const char* button;
  TW_UINT16 expected;
};

class ScanDialogPressTest : public ScanDialogTest,
                            public ::testing::WithParamInterface<PressCase> {};

TEST_P(ScanDialogPressTest, APressReachesTheApplicationThroughDatEvent) {
  Open("");
  ASSERT_EQ(Enable(true, GetParam().enable), TWRC_SUCCESS);
  QDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(NextSourceMessage(), MSG_NULL) << "nothing before the user presses";
  ASSERT_TRUE(Click(*dialog, GetParam().button));
  EXPECT_EQ(NextSourceMessage(), GetParam().expected);
}

// Cancel gives the same close request in both modes. Scan announces a transfer, while OK in
// settings-only mode reports that the settings were accepted.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ScanDialogPressTest,
    ::testing::Values(PressCase{"Scan", MSG_ENABLEDS, "Scan", MSG_XFERREADY},
                      PressCase{"Cancel", MSG_ENABLEDS, "Cancel", MSG_CLOSEDSREQ},
                      PressCase{"SettingsOk", MSG_ENABLEDSUIONLY, "OK", MSG_CLOSEDSOK},
                      PressCase{"SettingsCancel", MSG_ENABLEDSUIONLY, "Cancel", MSG_CLOSEDSREQ}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ScanDialogTest, SettingsOnlyModeOffersOkInsteadOfScan) {
  Open("");
  ASSERT_EQ(Enable(true, MSG_ENABLEDSUIONLY), TWRC_SUCCESS);
  QDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(ButtonOf(*dialog, "OK"), nullptr);
  EXPECT_EQ(ButtonOf(*dialog, "Scan"), nullptr);
  EXPECT_NE(ButtonOf(*dialog, "Cancel"), nullptr);
}

// A person's choice in the dialog's form; the form is built again after
// each, so every editor is looked up afresh.
void Choose(const QDialog& dialog, const char* setting, const QString& text) {
  // Editors carry the capability's name as their object name, which is how the tests find them.
  auto* list = dialog.findChild<QComboBox*>(setting);
  ASSERT_NE(list, nullptr) << setting;
  const int at = list->findText(text);
  ASSERT_GE(at, 0) << setting << " offers no " << text.toStdString();
  list->setCurrentIndex(at);
  // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is sent by
  // hand. The form may be rebuilt in answer, so the list must not be used after this.
  emit list->activated(at);
}

void Type(const QDialog& dialog, const char* setting, double value) {
  auto* spin = dialog.findChild<QDoubleSpinBox*>(setting);
  ASSERT_NE(spin, nullptr) << setting;
  spin->setValue(value);
  // setValue doesn't emit editingFinished, which stands for a person leaving the field. As in
  // Choose, the editor may be gone afterwards.
  emit spin->editingFinished();
}

std::string BlockText(const TW_CUSTOMDSDATA& block) {
  const auto* data = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(block.hData)));
  // The length comes from the block because the data need not end in a null character. The text is
  // copied before the memory is unlocked.
  std::string text(data, TW_UINT32{block.InfoLength});
  GlobalUnlock(static_cast<HGLOBAL>(block.hData));
  return text;
}

// Follows a set of choices from the dialog into the custom data block, through a closed and
// reopened source, and into the image that is scanned.
TEST_F(ScanDialogTest, WhatTheSettingsDialogChoosesIsKeptAndTheScanFollowsIt) {
  Open("custom_data = true\ncustom_data_text = factory calibration\n");
  ASSERT_EQ(Enable(true, MSG_ENABLEDSUIONLY), TWRC_SUCCESS);
  QDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  // The mode comes first because the depths on offer depend on it.
  Choose(*dialog, "ICAP_PIXELTYPE", "Grey");
  // Only grey offers 16 bits: the depths followed the mode.
  Choose(*dialog, "ICAP_BITDEPTH", "16");
  Choose(*dialog, "ICAP_XRESOLUTION", "150");
  Type(*dialog, "ICAP_BRIGHTNESS", 250);
  Type(*dialog, "frame-right", 4.5);
  auto* text = dialog->findChild<QLineEdit*>("custom-text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "factory calibration");
  text->setText("after service");
  emit text->editingFinished();
  EXPECT_EQ(NextSourceMessage(), MSG_NULL) << "nothing before the user presses";
  ASSERT_TRUE(Click(*dialog, "OK"));
  ASSERT_EQ(NextSourceMessage(), MSG_CLOSEDSOK);
  TW_USERINTERFACE ui{0, 0, fWindow};
  // The source is disabled first, as TWAIN allows the custom data operations only while the source
  // is open but not enabled.
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  TW_CUSTOMDSDATA saved{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, &saved), TWRC_SUCCESS);
  EXPECT_NE(BlockText(saved).find("text=after service\n"), std::string::npos) << BlockText(saved);

  // A fresh connection starts from the device's defaults until the block comes.
  ASSERT_EQ(fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource),
            TWRC_SUCCESS);
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  // Shows that the reopened source has lost the choices, so the grey found further down can come
  // only from the block.
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_RGB);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &saved), TWRC_SUCCESS);
  // Freed only after the source has read it in the MSG_SET above; the handle from MSG_GET belongs
  // to the application.
  GlobalFree(static_cast<HGLOBAL>(saved.hData));
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_GRAY);
  EXPECT_EQ(Current(ICAP_BRIGHTNESS), 250);
  StartTransfer();
  const TW_IMAGEINFO info = ImageInfo();
  EXPECT_EQ(info.PixelType, TWPT_GRAY);
  EXPECT_EQ(info.BitsPerPixel, 16);
  EXPECT_EQ(info.XResolution.Whole, 150);
  EXPECT_EQ(info.ImageWidth, 675) << "4.5 inches at 150 dpi";
  NativeTransfer();
  EXPECT_EQ(EndTransfer(), 0);
}

TEST_F(ScanDialogTest, TheFeederAndThePaperSizeChangeTheAreaTheFormShows) {
  Open("feeder = yes\nfeeder_pages = 3\n");
  ASSERT_EQ(Enable(true, MSG_ENABLEDSUIONLY), TWRC_SUCCESS);
  QDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  // Searches anew at each call because a change rebuilds the form. A missing editor gives -1,
  // which fails the comparison instead of crashing the test.
  const auto edge = [&](const char* name) {
    const auto* spin = dialog->findChild<QDoubleSpinBox*>(name);
    return spin == nullptr ? -1.0 : spin->value();
  };
  EXPECT_DOUBLE_EQ(edge("frame-bottom"), 11.69) << "the glass";
  auto* feeder = dialog->findChild<QCheckBox*>("CAP_FEEDERENABLED");
  ASSERT_NE(feeder, nullptr);
  // Unlike the combo boxes, setChecked emits toggled by itself when the state changes, so no
  // signal is sent by hand.
  feeder->setChecked(true);
  EXPECT_EQ(Current(CAP_FEEDERENABLED), 1);
  EXPECT_DOUBLE_EQ(edge("frame-bottom"), 11) << "the feeder's pages";
  Choose(*dialog, "ICAP_SUPPORTEDSIZES", "US Letter");
  EXPECT_EQ(Current(ICAP_SUPPORTEDSIZES), TWSS_USLETTER);
  EXPECT_DOUBLE_EQ(edge("frame-right"), 8.5);
  // An edge past the area is kept inside it, and the size is custom again.
  Type(*dialog, "frame-right", 20);
  // The edge was already at 8.5, so the frame ends up as it was, yet the size still turns from US
  // Letter to custom.
  EXPECT_DOUBLE_EQ(edge("frame-right"), 8.5);
  EXPECT_EQ(Current(ICAP_SUPPORTEDSIZES), TWSS_NONE);
  ASSERT_TRUE(Click(*dialog, "OK"));
  EXPECT_EQ(NextSourceMessage(), MSG_CLOSEDSOK);
}

// The editor of the form that has the focus, or holds the widget that has it.
QString FocusedEditor() {
  // A spin box gives the focus to its inner line edit, whose name starts with "qt_"; climbing past
  // it reaches the editor named after the setting. With no focus the result is an empty string.
  for (const QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
    if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) return w->objectName();
  }
  return {};
}

TEST_F(ScanDialogTest, TabbingThroughTheFormKeepsItAndAChangeKeepsTheFocusWhereItWent) {
  Open("");
  ASSERT_EQ(Enable(true, MSG_ENABLEDSUIONLY), TWRC_SUCCESS);
  QDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  dialog->activateWindow();
  // Qt reports a focus widget only for the active window, so the key presses have to wait for the
  // dialog's activation.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }));
  auto* brightness = dialog->findChild<QDoubleSpinBox*>("ICAP_BRIGHTNESS");
  ASSERT_NE(brightness, nullptr);
  brightness->setFocus();
  QTest::keyClick(brightness, Qt::Key_Tab);
  // Comparing the pointer shows that the same editor object is still there, which also allows
  // brightness to be used again below.
  EXPECT_EQ(dialog->findChild<QDoubleSpinBox*>("ICAP_BRIGHTNESS"), brightness)
      << "nothing changed, yet the form was built again";
  EXPECT_EQ(FocusedEditor(), "ICAP_CONTRAST");

  brightness->setFocus();
  // Selects the old number so that the typed digits replace it.
  QTest::keyClick(brightness, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(brightness, "300");
  QTest::keyClick(brightness, Qt::Key_Tab);
  EXPECT_EQ(Current(ICAP_BRIGHTNESS), 300);
  // Checked by name, since the change may have replaced the editors and brightness may no longer
  // point to a live one.
  EXPECT_EQ(FocusedEditor(), "ICAP_CONTRAST") << "the focus went on to the next setting";
}

TEST_F(ScanDialogTest, ShowsProgressWhileTheScanRuns) {
  Open("resolution = 75\n");
  ASSERT_EQ(Enable(true, MSG_ENABLEDS), TWRC_SUCCESS);
  QDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  auto* progress = dialog->findChild<QProgressBar*>();
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(progress->isVisible());
  ASSERT_TRUE(Click(*dialog, "Scan"));
  // Holds as soon as the click returns, before the application has fetched the message that a
  // transfer is ready.
  EXPECT_TRUE(progress->isVisible());
  EXPECT_FALSE(ButtonOf(*dialog, "Scan")->isEnabled());
  ASSERT_EQ(NextSourceMessage(), MSG_XFERREADY);
  NativeTransfer();
  EXPECT_EQ(EndTransfer(), 0);
  // Ready for another scan; the dialog stays until the source is disabled.
  EXPECT_FALSE(progress->isVisible());
  EXPECT_TRUE(ButtonOf(*dialog, "Scan")->isEnabled());
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ScanDialogTest, IsADialogWindowOwnedByTheParentThatAHookSeesActivated) {
  Open("");
  // The list is global and could hold windows from an earlier run of the hook.
  gActivated.clear();
  // Limited to this thread, which is why no module handle is needed for a procedure in the same
  // process.
  const HHOOK hook = SetWindowsHookExA(WH_CBT, &RecordActivation, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const TW_UINT16 rc = Enable(true, MSG_ENABLEDS);
  // Taken off before the result is checked, as a failing assertion returns at once and would leave
  // the hook in place for later tests.
  UnhookWindowsHookEx(hook);
  ASSERT_EQ(rc, TWRC_SUCCESS);
  QDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  const HWND window = WindowOf(*dialog);
  ASSERT_NE(window, nullptr);
  // Exactly one entry: the dialog was activated once, and no other popup or captioned window came
  // up with it.
  EXPECT_EQ(gActivated, std::vector<HWND>{window});
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_EQ(GetWindow(window, GW_OWNER), fWindow);
  const auto style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
  // WS_CAPTION consists of two bits, so the whole mask is compared; a non-zero test would accept a
  // bare border.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  // The hook placed the dialog itself, and it is shown above the form.
  EXPECT_EQ(dialog->frameGeometry().topLeft(), QPoint(kHookLeft, kHookTop));
  // The two notions of parent differ: the native owner is the hidden proxy, while Qt's parent is
  // the visible form that owns the proxy.
  EXPECT_EQ(dialog->parentWidget(), fForm.Widget());
}

TEST_F(ScanDialogTest, DisablingTheSourceClosesTheDialog) {
  Open("");
  ASSERT_EQ(Enable(true, MSG_ENABLEDS), TWRC_SUCCESS);
  QDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  // Fetched while the dialog exists, because the pointer can't be relied on once the source is
  // disabled.
  const HWND window = WindowOf(*dialog);
  TW_USERINTERFACE ui{0, 0, fWindow};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Dialog(), nullptr);
  // The native window has to be destroyed, as a merely hidden one would still pass the check
  // above.
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(ScanDialogTest, WithoutTheDialogNothingIsShown) {
  Open("");
  ASSERT_EQ(Enable(false, MSG_ENABLEDS), TWRC_SUCCESS);
  EXPECT_EQ(Dialog(), nullptr);
  // With no user to wait for, the transfer is announced right after enabling.
  EXPECT_EQ(NextSourceMessage(), MSG_XFERREADY);
}

}  // namespace
}  // namespace korvel::test
