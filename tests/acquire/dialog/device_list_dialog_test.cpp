// The device-list dialog as a person meets it: shown by a view's source
// selection, its sources listed, OK and Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "acquire/korvel_io.h"
#include "twain_test_environment.h"
#include "vcl/application.h"
#include "vcl/form.h"
#include "view/korvel_view.h"

namespace korvel::test {
namespace {

// Null until the dialog is visible, which is what lets the polling in Select simply try again.
QDialog* OpenDeviceList() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog != nullptr && dialog->isVisible() &&
        dialog->windowTitle() == "Select Acquire Device")
      return dialog;
  }
  return nullptr;
}

// Matches the exact button text; null when no button has it, and the tests use the result without
// a check.
QPushButton* Button(const QDialog& dialog, const QString& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

// Runs the real dialog through a real view. SelectAcquireSource does not return before the dialog
// closes, so each test passes its user's actions to Select, which plays them from a timer while
// the dialog waits.
class DeviceListDialogTest : public ::testing::Test {
 protected:
  DeviceListDialogTest() {
    // Static, so that pointers to the arguments stay valid after the constructor returns.
    static int argc = 1;
    static char name[] = "acquire_dialog_tests";
    static char* argv[] = {name, nullptr};
    app.Initialize(argc, argv);
    env.AddProfile("1.profile", "product_name = Zeta Scan\n");
    env.AddProfile("2.profile", "product_name = Alpha Camera\n");
    view.SetParent(&form);
    form.Show();
  }

  // SelectAcquireSource with every API; user acts on the dialog once it is
  // shown and waits.
  bool Select(const std::function<void(QDialog&, QListWidget&)>& user) {
    // Owns the polling timer and is the context of the timeout below, so both end when Select
    // returns and neither can fire into a later dialog.
    QObject timers;
    // The sources are listed first; the user acts once the dialog is up.
    auto* poll = new QTimer(&timers);
    QObject::connect(poll, &QTimer::timeout, [poll, &user] {
      QDialog* dialog = OpenDeviceList();
      // Not up or not yet the active window: the next tick, 10 ms later, looks again.
      if (dialog == nullptr || !dialog->isActiveWindow()) return;
      // Stopped before the user acts, since a tick during the clicks would start the actions a
      // second time.
      poll->stop();
      user(*dialog, *dialog->findChild<QListWidget*>());
    });
    poll->start(10);
    // A user action that missed must not leave the test waiting.
    QTimer::singleShot(5000, &timers, [] {
      if (QDialog* dialog = OpenDeviceList()) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog->reject();
      }
    });
    // Blocks in the dialog's own event loop, where the timers fire; they must therefore be started
    // before this call.
    return view.IO().SelectAcquireSource();
  }

  // Members are destroyed in reverse order: the view goes before the form that is its parent, and
  // both before the environment and the application.
  TApplication app;
  TwainTestEnvironment env;
  TForm form{nullptr};
  TKorvelView view{nullptr};
};

TEST_F(DeviceListDialogTest, OkWaitsForTheUserToPickASource) {
  // A camera-folder choice matches no TWAIN entry: nothing is preselected.
  view.IO().SetAcquireSource(kvaDCIM, TKVVariant());
  // Starts as the wrong answer, so the test fails if the user's part never runs.
  bool okBeforePick = true;
  const bool chosen = Select([&](QDialog& dialog, QListWidget& list) {
    okBeforePick = Button(dialog, "OK")->isEnabled();
    EXPECT_TRUE(list.selectedItems().isEmpty());
    // The list is sorted, so row 1 is Zeta Scan although the manager has it at index 0.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(1)).center());
    EXPECT_TRUE(Button(dialog, "OK")->isEnabled());
    QTest::mouseClick(Button(dialog, "OK"), Qt::LeftButton);
  });
  EXPECT_FALSE(okBeforePick);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(view.IO().SelectedAcquireSource().Name, "Zeta Scan");
}

// Opens with Zeta Scan, row 1, selected and OK already enabled; the double click on row 0 then
// closes the dialog with Alpha Camera, without OK.
TEST_F(DeviceListDialogTest, TheSelectedSourceIsPreselectedAndADoubleClickChooses) {
  ASSERT_TRUE(view.IO().SetAcquireSource(kvaTwain, TKVVariant(std::string("Zeta Scan"))));
  QStringList shown;
  const bool chosen = Select([&](QDialog& dialog, QListWidget& list) {
    for (int i = 0; i < list.count(); ++i) shown << list.item(i)->text();
    EXPECT_EQ(list.selectedItems().value(0), list.item(1));
    EXPECT_TRUE(Button(dialog, "OK")->isEnabled());
    // A person's double click: the first press, then the second.
    const QPoint first = list.visualItemRect(list.item(0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, first);
  });
  EXPECT_EQ(shown, (QStringList{"Alpha Camera", "Zeta Scan"}));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(view.IO().SelectedAcquireSource().Name, "Alpha Camera");
}

// Cancel gives false and leaves the source selected before the dialog in force.
TEST_F(DeviceListDialogTest, CancelKeepsTheSelection) {
  ASSERT_TRUE(view.IO().SetAcquireSource(kvaTwain, TKVVariant(std::string("Zeta Scan"))));
  const bool chosen = Select([](QDialog& dialog, QListWidget&) {
    QTest::mouseClick(Button(dialog, "Cancel"), Qt::LeftButton);
  });
  EXPECT_FALSE(chosen);
  EXPECT_EQ(view.IO().SelectedAcquireSource().Name, "Zeta Scan");
}

}  // namespace
}  // namespace korvel::test

int main(int argc, char** argv) {
  // Must come before QApplication, whose constructor loads the platform plugin. A platform set
  // from outside is kept; otherwise the tests run without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
