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

#include "dialog_finder.h"
#include "progress_watcher.h"
#include "sane_fixture.h"

namespace korvel::test {
namespace {

using namespace twain;

class SaneDialogTest : public SaneSourceTest {
 protected:
  QDialog* OpenDialog() {
    Open({{"enable-test-options", "true"}});
    EXPECT_EQ(Enable(true), TWRC_SUCCESS);
    QDialog* dialog = VisibleDialog(kFirstDevice);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }

  template <class Editor>
  static Editor* EditorOf(const QDialog& dialog, const char* option) {
    return dialog.findChild<Editor*>(option);
  }
};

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
  emit mode->textActivated("Color");
  // The option set was read again; the form may have been rebuilt.
  threePass = EditorOf<QCheckBox>(*dialog, "three-pass");
  ASSERT_NE(threePass, nullptr);
  EXPECT_TRUE(threePass->isEnabled());
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_RGB);
}

TEST_F(SaneDialogTest, ScanDeliversWhatTheDialogSet) {
  Configure({{"enable-test-options", "true"}});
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
  EXPECT_EQ(NextSourceMessage(), MSG_NULL) << "nothing before the user presses";
  ASSERT_TRUE(Click(*dialog, "Scan"));
  ASSERT_EQ(NextSourceMessage(), MSG_XFERREADY);
  EXPECT_EQ(FirstDifference(expected, MemoryTransfer(1 << 16, true)), "");
  EXPECT_EQ(EndTransfer(), 0);
  EXPECT_TRUE(ButtonOf(*dialog, "Scan")->isEnabled()) << "ready for the next scan";
}

TEST_F(SaneDialogTest, CancelAsksTheApplicationToClose) {
  QDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(Click(*dialog, "Cancel"));
  EXPECT_EQ(NextSourceMessage(), MSG_CLOSEDSREQ);
}

TEST_F(SaneDialogTest, SettingsOnlyShowsOkAndReportsIt) {
  Open();
  ASSERT_EQ(Enable(true, MSG_ENABLEDSUIONLY), TWRC_SUCCESS);
  QDialog* dialog = VisibleDialog(kFirstDevice);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(Click(*dialog, "OK"));
  EXPECT_EQ(NextSourceMessage(), MSG_CLOSEDSOK);
}

// A slow device: its reader waits 100 ms before each buffer it passes on,
// some seconds for the page.
const std::map<std::string, std::string> kSlowDevice{{"read-delay", "true"},
                                                     {"read-delay-duration", "100000"}};

TEST_F(SaneDialogTest, ASlowScanShowsProgressAndItsCancelKeepsTheRowsReceived) {
  Open(kSlowDevice);
  StartTransfer();
  const int32_t length = ImageInfo().ImageLength;
  Watcher watcher("Cancel");
  TW_UINT16 rc = 0;
  const Image image = MemoryTransfer(4096, true, &rc);
  ASSERT_TRUE(watcher.Seen());
  EXPECT_TRUE(watcher.Texts().contains(kFirstDevice)) << watcher.Texts().toStdString();
  EXPECT_EQ(rc, TWRC_CANCEL);
  EXPECT_GT(image.height, 0);
  EXPECT_LT(image.height, length);
  EXPECT_EQ(EndTransfer(), 0);
}

struct FailureCase {
  const char* name;
  const char* status;  // the backend's answer to every read
  TW_UINT16 cc;
  const char* words;
};

class SaneFailureTest : public SaneDialogTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SaneFailureTest, TheDevicesReasonIsToldBeforeTheFailure) {
  Open({{"read-status-code", GetParam().status}});
  StartTransfer();
  Watcher watcher("OK");
  TW_UINT16 rc = 0;
  NativeTransfer(&rc);
  EXPECT_EQ(rc, TWRC_FAILURE);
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
  ASSERT_EQ(SetOne(CAP_INDICATORS, TWTY_BOOL, 0), TWRC_SUCCESS);
  StartTransfer();
  Watcher watcher;
  TW_UINT16 rc = 0;
  NativeTransfer(&rc);
  EXPECT_EQ(rc, TWRC_FAILURE);
  EXPECT_FALSE(watcher.Seen());
}

}  // namespace
}  // namespace korvel::test
