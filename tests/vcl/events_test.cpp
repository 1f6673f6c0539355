// Event handlers: errors stop at the class library, and the edit's change
// event comes exactly when the text changes.
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include "rtl/exceptions.h"
#include "vcl/buttons.h"
#include "vcl/stdctrls.h"
#include "vcl_fixture.h"

namespace {

// Clicks, types and assigns text on real Qt widgets and checks what the component layer passes on.
// One fixture puts a button and a speed button on a shown form and can record what reaches the
// application's OnException. The other records the text of an edit at each OnChange. Handlers run
// inside the click, key press or SetText that causes them, so the tests compare the recorded
// vectors right after the call. Setting a handler again replaces the one before.
class HandlerErrorTest : public VclTest {
 protected:
  HandlerErrorTest() {
    form.SetClientWidth(200);
    form.SetClientHeight(100);
    button.SetParent(&form);
    button.SetBounds(10, 10, 80, 25);
    speed.SetParent(&form);
    speed.SetBounds(100, 10, 80, 25);
    form.Show();
  }

  // Called by the test and not by the constructor, so that a test can leave OnException unset and
  // get the message box instead.
  void CatchErrors() {
    app.SetOnException([this](TComponent* sender, const std::exception& e) {
      senders.push_back(sender);
      messages.push_back(e.what());
    });
  }

  // Declared before its child controls and so destroyed after them.
  TForm form{nullptr};
  TButton button{nullptr};
  TSpeedButton speed{nullptr};
  std::vector<TComponent*> senders;
  std::vector<std::string> messages;
};

TEST_F(HandlerErrorTest, AnErrorInAClickHandlerReachesOnExceptionAndNothingElse) {
  CatchErrors();
  button.SetOnClick([](TComponent*) { throw EConvertError("'x' is not a valid integer value"); });
  speed.SetOnClick([](TComponent*) { throw std::runtime_error("speed"); });
  // The exception has to be caught before it gets back into Qt's event delivery, so the click
  // itself must return normally.
  EXPECT_NO_THROW(QTest::mouseClick(button.Widget(), Qt::LeftButton));
  EXPECT_NO_THROW(QTest::mouseClick(speed.Widget(), Qt::LeftButton));
  // The sender is the control whose handler threw, not the form, and both kinds of exception
  // arrive with their text unaltered.
  EXPECT_EQ(senders, (std::vector<TComponent*>{&button, &speed}));
  EXPECT_EQ(messages, (std::vector<std::string>{"'x' is not a valid integer value", "speed"}));
  // The form goes on working.
  int clicks = 0;
  button.SetOnClick([&clicks](TComponent*) { ++clicks; });
  QTest::mouseClick(button.Widget(), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST_F(HandlerErrorTest, WithoutOnExceptionTheStandardErrorBoxShowsTheMessage) {
  app.SetTitle("Korvel Acquire");
  struct Seen {
    std::string title;
    std::string text;
    bool critical = false;
  };
  std::vector<Seen> seen;
  button.SetOnClick([&](TComponent*) {
    // The box runs its own loop inside the click, so the callback that reads and closes it is
    // queued before the throw. Without it the click would wait for a user.
    Later([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen.push_back({box->windowTitle().toStdString(), box->text().toStdString(),
                      box->icon() == QMessageBox::Critical});
      box->button(QMessageBox::Ok)->click();
    });
    throw EConvertError("'abc' is not a valid integer value");
  });
  QTest::mouseClick(button.Widget(), Qt::LeftButton);
  button.SetOnClick([&](TComponent*) {
    Later([&] {
      auto* box = static_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Only the first box's icon is examined, so the last field is just filled in here.
      seen.push_back({box->windowTitle().toStdString(), box->text().toStdString(), true});
      box->accept();
    });
    throw EKVException("Twain device not found!");
  });
  QTest::mouseClick(button.Widget(), Qt::LeftButton);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, "Korvel Acquire");
  // A message without closing punctuation gets a full stop; the second one ends in an exclamation
  // mark and stays as it is.
  EXPECT_EQ(seen[0].text, "'abc' is not a valid integer value.");
  EXPECT_TRUE(seen[0].critical);
  EXPECT_EQ(seen[1].text, "Twain device not found!");
}

class EditChangeTest : public VclTest {
 protected:
  EditChangeTest() {
    edit.SetParent(&form);
    edit.SetBounds(10, 10, 100, 21);
    // Set before Show, so an event raised by merely showing the form would also land in seen and
    // fail the exact comparisons.
    edit.SetOnChange([this](TComponent* sender) {
      EXPECT_EQ(sender, &edit);
      // Reading the text back here shows that the edit already holds the new text when the event
      // comes.
      seen.push_back(edit.Text());
    });
    form.Show();
  }

  TForm form{nullptr};
  TEdit edit{nullptr};
  std::vector<std::string> seen;
};

TEST_F(EditChangeTest, SettingADifferentTextRaisesTheEventBeforeReturning) {
  edit.SetText("1.27");
  EXPECT_EQ(seen, (std::vector<std::string>{"1.27"}));
  // Assigning the text already there is no change, so the count stays at one; the same holds for
  // the empty text below.
  edit.SetText("1.27");
  EXPECT_EQ(seen.size(), 1u);
  edit.SetText("");
  EXPECT_EQ(seen, (std::vector<std::string>{"1.27", ""}));
  edit.SetText("");
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(EditChangeTest, TypingRaisesTheEventAfterEveryEdit) {
  edit.Widget()->setFocus();
  QTest::keyClicks(edit.Widget(), "3.5");
  QTest::keyClick(edit.Widget(), Qt::Key_Backspace);
  EXPECT_EQ(seen, (std::vector<std::string>{"3", "3.", "3.5", "3."}));
}

TEST_F(EditChangeTest, AReadOnlyEditStillTakesTextFromTheProgram) {
  edit.SetReadOnly(true);
  edit.SetText("2.54");
  // Read-only stops the keyboard alone: the assignment above raised its event, while this key
  // changes nothing and raises none.
  QTest::keyClicks(edit.Widget(), "9");
  EXPECT_EQ(seen, (std::vector<std::string>{"2.54"}));
  EXPECT_EQ(edit.Text(), "2.54");
}

TEST_F(EditChangeTest, AnErrorOfTheChangeHandlerStopsThereAndTheTextStays) {
  std::vector<std::string> errors;
  app.SetOnException(
      [&errors](TComponent*, const std::exception& e) { errors.push_back(e.what()); });
  edit.SetOnChange([](TComponent*) { throw EMathError("Integer overflow"); });
  EXPECT_NO_THROW(edit.SetText("1e30"));
  // The text is stored before the handler runs and is not rolled back when the handler throws.
  EXPECT_EQ(edit.Text(), "1e30");
  EXPECT_EQ(errors, (std::vector<std::string>{"Integer overflow"}));
}

// A handler that changes another edit runs that edit's handler nested,
// while the rest of its own text is still the old one.
TEST_F(EditChangeTest, ChangeHandlersNestInTheOrderOfTheAssignments) {
  TEdit other(nullptr);
  other.SetParent(&form);
  std::vector<std::string> order;
  // Records the first edit's text from within the nested handler, where it is already X although
  // the outer handler has not finished.
  other.SetOnChange([&](TComponent*) { order.push_back("other:" + edit.Text()); });
  edit.SetOnChange([&](TComponent*) {
    order.push_back("edit");
    other.SetText("W");
    order.push_back("edit done");
  });
  edit.SetText("X");
  EXPECT_EQ(order, (std::vector<std::string>{"edit", "other:X", "edit done"}));
}

}  // namespace
