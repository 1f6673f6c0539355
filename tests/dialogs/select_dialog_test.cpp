// The manager's source-selection dialog, reached through MSG_USERSELECT.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "dialog_finder.h"
#include "manager_library.h"
#include "twain/protocol/twain_protocol.h"
#include "twain_test_environment.h"
#include "vcl/form.h"
#include "win/message.h"
#include "win/window.h"

namespace korvel::test {
namespace {

using namespace twain;

// What the dialog looked like while it was open.
struct Seen {
  // The values are copied because the dialog is gone when UserSelect returns. This one stays false
  // if no dialog appeared, which a row of -1 could not tell, as a list without a current row
  // reports -1 too.
  bool found = false;
  QStringList items;
  int currentRow = -1;
  HWND window = nullptr;
  HWND owner = nullptr;
  HWND active = nullptr;
  QWidget* qtParent = nullptr;
};

class SelectDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A person answers, not a setting; the environment puts it back.
    unsetenv("KORVEL_DSM_USERSELECT");
    // The file names sort as One, Two, Three, the order the list test expects. Sorted by product
    // name, Three would come before Two.
    fEnv.AddProfile("a_first.profile", "product_name = Virtual One\n");
    fEnv.AddProfile("b_second.profile", "product_name = Virtual Two\n");
    fEnv.AddProfile("c_third.profile", "product_name = Virtual Three\n");
    fForm.SetCaption("Calling window");
    fForm.SetClientWidth(400);
    fForm.SetClientHeight(300);
    fForm.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.Widget()));
    fApp.ProtocolMajor = 1;
    fApp.ProtocolMinor = 9;
    fApp.SupportedGroups = DG_CONTROL | DG_IMAGE;
    std::strcpy(fApp.ProductName, "Dialog Test");
  }
  void TearDown() override {
    // The manager is loaded by the first UserSelect, so there is nothing to close in a test that
    // never got that far. The form still exists here and supplies the same parent as at opening.
    if (fManager) {
      HWND parent = fForm.Handle();
      EXPECT_EQ(Manager(DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
    }
  }

  void RememberDefault(const std::string& name) {
    std::filesystem::create_directories(fEnv.ConfigDirectory() + "/korvel");
    // The temporary stream is closed at the end of the statement, so the name is in the file
    // before a manager is loaded and can look for it.
    std::ofstream(fEnv.ConfigDirectory() + "/korvel/twain_dsm.conf") << name << "\n";
  }

  // Needs fManager to be set. The null destination addresses the manager itself and not a source.
  TW_UINT16 Manager(TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return fManager->Entry()(&fApp, nullptr, DG_CONTROL, dat, msg, data);
  }

  // MSG_USERSELECT with the form as the parent given at opening; `user`
  // runs inside the dialog's loop with the dialog that is open.
  TW_UINT16 UserSelect(const std::function<void(QDialog&)>& user, bool dialogExpected = true) {
    // One manager serves the whole test, so a second call in the same test works in the session
    // already open.
    if (!fManager) {
      fManager = std::make_unique<ManagerLibrary>(fEnv.ManagerPath());
      HWND parent = fForm.Handle();
      EXPECT_EQ(Manager(DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
    }
    fSeen = Seen{};
    // Both timers hang on this object. When the function returns it is destroyed, which drops a
    // timer still pending; the five-second one would otherwise fire in a later test and use a
    // dialog there.
    QObject timers;
    // A delay of 0 does not run the call here but as soon as an event loop turns. MSG_USERSELECT
    // blocks in the dialog's loop, so the call finds the dialog already open.
    QTimer::singleShot(0, &timers, [this, &user, dialogExpected] {
      QDialog* dialog = VisibleDialog("Select Source");
      if (dialog == nullptr) {
        if (!dialogExpected) return;
        ADD_FAILURE() << "no selection dialog";
        PostQuitMessage(0);  // ends the dialog's loop
        return;
      }
      // Recorded before the user acts, since the action may close the dialog or change the current
      // row.
      Note(*dialog);
      user(*dialog);
    });
    // A user action that missed must not leave the test waiting.
    QTimer::singleShot(5000, &timers, [] {
      if (QDialog* dialog = VisibleDialog("Select Source")) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog->reject();
      }
    });
    const TW_UINT16 rc = Manager(DAT_IDENTITY, MSG_USERSELECT, &fChosen);
    MSG quit;
    // Takes out a WM_QUIT left in the queue, which would end the next message loop at once.
    // Finding none is fine, so the result is not looked at.
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    return rc;
  }

  void Note(QDialog& dialog) {
    fSeen.found = true;
    auto* list = dialog.findChild<QListWidget*>();
    if (list != nullptr) {
      for (int i = 0; i < list->count(); ++i) fSeen.items << list->item(i)->text();
      fSeen.currentRow = list->currentRow();
    }
    fSeen.window = WindowOf(dialog);
    fSeen.owner = GetWindow(fSeen.window, GW_OWNER);
    fSeen.active = GetActiveWindow();
    fSeen.qtParent = dialog.parentWidget();
  }

  // Members are destroyed in reverse order, so the manager library is released before the
  // environment it was loaded from.
  TwainTestEnvironment fEnv;
  std::unique_ptr<ManagerLibrary> fManager;
  TW_IDENTITY fApp{};
  TW_IDENTITY fChosen{};
  TForm fForm{nullptr};
  Seen fSeen;
};

TEST_F(SelectDialogTest, ListsTheSourcesInOrderWithTheDefaultSelected) {
  RememberDefault("Virtual Two");
  EXPECT_EQ(UserSelect([](QDialog& d) { Click(d, "Cancel"); }), TWRC_CANCEL);
  ASSERT_TRUE(fSeen.found);
  EXPECT_EQ(fSeen.items, (QStringList{"Virtual One", "Virtual Two", "Virtual Three"}));
  // Rows count from 0, so 1 is "Virtual Two", the remembered default.
  EXPECT_EQ(fSeen.currentRow, 1);
}

TEST_F(SelectDialogTest, OkReturnsThePickedSourceAndRemembersIt) {
  EXPECT_EQ(UserSelect([](QDialog& d) {
              d.findChild<QListWidget*>()->setCurrentRow(1);
              Click(d, "OK");
            }),
            TWRC_SUCCESS);
  EXPECT_STREQ(fChosen.ProductName, "Virtual Two");
  // Asking the manager for its default shows that the choice was stored, not just returned.
  TW_IDENTITY preset{};
  EXPECT_EQ(Manager(DAT_IDENTITY, MSG_GETDEFAULT, &preset), TWRC_SUCCESS);
  EXPECT_STREQ(preset.ProductName, "Virtual Two");
}

TEST_F(SelectDialogTest, DoubleClickingASourceChoosesIt) {
  EXPECT_EQ(UserSelect([](QDialog& d) {
              auto* list = d.findChild<QListWidget*>();
              // The rectangle is in viewport coordinates, so the clicks go to the viewport and not
              // to the list widget. Row 2 is "Virtual Three".
              const QRect item = list->visualItemRect(list->item(2));
              // A double click follows a first click, as a person makes it.
              QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
              QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
            }),
            TWRC_SUCCESS);
  EXPECT_STREQ(fChosen.ProductName, "Virtual Three");
}

TEST_F(SelectDialogTest, CancelAndClosingTheWindowCancel) {
  EXPECT_EQ(UserSelect([](QDialog& d) {
              // The row is changed first to show that a new selection does not turn Cancel into a
              // choice.
              d.findChild<QListWidget*>()->setCurrentRow(2);
              Click(d, "Cancel");
            }),
            TWRC_CANCEL);
  EXPECT_EQ(UserSelect([](QDialog& d) { SendMessageA(WindowOf(d), WM_CLOSE, 0, 0); }), TWRC_CANCEL);
}

TEST_F(SelectDialogTest, IsAnActiveWindowOwnedByTheParentAndShownAboveIt) {
  // The checks below use what Note recorded while the dialog was open; the last two look at the
  // state after it closed.
  UserSelect([](QDialog& d) { Click(d, "Cancel"); });
  ASSERT_TRUE(fSeen.found);
  ASSERT_NE(fSeen.window, nullptr);
  EXPECT_EQ(fSeen.owner, fForm.Handle());
  EXPECT_EQ(fSeen.active, fSeen.window);
  EXPECT_EQ(fSeen.qtParent, fForm.Widget());
  // Gone afterwards, and the calling window is active again.
  EXPECT_FALSE(IsWindow(fSeen.window));
  EXPECT_EQ(GetActiveWindow(), fForm.Handle());
}

// A fixed dialog frame: the list is named, and the frame has no minimise or
// maximise button and cannot be resized; Return and Escape still answer.
TEST_F(SelectDialogTest, NamesItsListInAFixedDialogFrame) {
  // Copied out of the callback because the dialog no longer exists when the checks run.
  Qt::WindowFlags flags;
  QSize minimum;
  QSize maximum;
  QString labelText;
  bool labelAboveList = false;
  bool labelNamesList = false;
  UserSelect([&](QDialog& d) {
    flags = d.windowFlags();
    minimum = d.minimumSize();
    maximum = d.maximumSize();
    auto* list = d.findChild<QListWidget*>();
    if (auto* label = d.findChild<QLabel*>()) {
      labelText = label->text();
      labelAboveList = label->geometry().bottom() < list->geometry().top();
      labelNamesList = label->buddy() == list;
    }
    // No default is remembered here, so the list starts at row 0. Down moves to row 1 and Return
    // accepts it, which gives "Virtual Two".
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
  });
  EXPECT_STREQ(fChosen.ProductName, "Virtual Two");
  EXPECT_EQ(labelText, "Sources:");
  EXPECT_TRUE(labelAboveList);
  EXPECT_TRUE(labelNamesList);
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  // Equal minimum and maximum sizes leave no room for resizing.
  EXPECT_EQ(minimum, maximum);
  EXPECT_EQ(UserSelect([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }), TWRC_CANCEL);
}

TEST_F(SelectDialogTest, AScriptsChoiceWinsOverTheDialog) {
  fEnv.SetUserSelect("Virtual Three");
  // The callback would cancel, so a dialog that did open could not end in TWRC_SUCCESS. The false
  // lets the timer accept that there is no dialog.
  EXPECT_EQ(UserSelect([](QDialog& d) { Click(d, "Cancel"); }, false), TWRC_SUCCESS);
  EXPECT_FALSE(fSeen.found);
  EXPECT_STREQ(fChosen.ProductName, "Virtual Three");
}

TEST_F(SelectDialogTest, PlatformMessagesAreDispatchedWhileItIsOpen) {
  // Static because a lambda used as a window procedure cannot capture; it is reset below so that a
  // repeated run starts afresh.
  static bool dispatched = false;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_APP) dispatched = true;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  };
  wc.lpszClassName = "DialogTestReceiver";
  RegisterClassA(&wc);
  const HWND receiver = CreateWindowExA(0, "DialogTestReceiver", "", 0, 0, 0, 0, 0, nullptr,
                                        nullptr, nullptr, nullptr);
  dispatched = false;
  UserSelect([receiver](QDialog& d) {
    // Posting returns at once, so the message waits in the queue for the dialog's own loop. Cancel
    // follows 50 ms later to give that loop time to dispatch it.
    PostMessageA(receiver, WM_APP, 0, 0);
    QTimer::singleShot(50, &d, [&d] { Click(d, "Cancel"); });
  });
  EXPECT_TRUE(dispatched);
  // The window goes first, because a class that still has windows cannot be unregistered.
  DestroyWindow(receiver);
  UnregisterClassA("DialogTestReceiver", nullptr);
}

}  // namespace
}  // namespace korvel::test
