// The two windows at design size and after resizing: places, captions,
// anchors and the order in which Tab walks the controls.
#include <QTest>

#include "program_fixture.h"

// Readable placements in failure messages.
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height();
}

namespace e2e {
namespace {

// Clicks into the window so that it takes the keyboard.
void Activate(TForm& window) {
  // activateWindow() only asks for activation, which the window system grants later through
  // events, hence the wait. Show the window first, or the wait runs out. A failed ASSERT returns
  // from this helper only, so the calling test goes on to its own checks.
  window.Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.Widget()));
}

// geometry() is measured inside the parent widget and leaves out any window frame, so two controls
// with different parents may both report x = 16.
QRect Placement(const TControl& control) { return control.Widget()->geometry(); }

// A label takes the size of its caption in the font at hand; its corner and
// anchors are the design's.
QRect Expected(const TControl& control, QRect design) {
  // setSize() keeps the top left corner, so for a label the width and height written in the tables
  // are never compared: 65 x 13 passes whatever the font gives. Every other control must match all
  // four numbers.
  if (dynamic_cast<const TLabel*>(&control) != nullptr) design.setSize(Placement(control).size());
  return design;
}

// One row of the anchor table. The difference between the two rectangles tells the anchors: equal
// ones mean left and top, a shifted corner means right or bottom, a larger size means the control
// is held on both sides.
struct Placed {
  const char* name;
  QRect design;
  QRect resized;  // after the window grew by 151 x 84
};

// Checks the state right after the start, then that resizing changes only the strip's width and
// the view's size while the buttons stay put.
TEST_F(ProgramTest, MainWindowKeepsTheStripOnTopAndGivesTheViewTheRest) {
  EXPECT_EQ(form->Caption(), "Korvel Acquire");
  EXPECT_EQ(form->ClientWidth(), 843);
  EXPECT_EQ(form->ClientHeight(), 588);
  EXPECT_EQ(form->Font().Name, "Tahoma");
  EXPECT_EQ(form->Font().Height, -11);
  EXPECT_EQ(form->Color(), clBtnFace);
  EXPECT_EQ(form->Button2.Caption(), "Select scanner...");
  EXPECT_EQ(form->Button1.Caption(), "Acquire...");
  EXPECT_EQ(form->Button3.Caption(), "Save...");
  EXPECT_FALSE(form->Button3.Enabled());
  EXPECT_EQ(form->Button4.Caption(), "Scanner settings...");
  EXPECT_TRUE(form->Button4.Enabled());
  EXPECT_EQ(form->Panel1.BevelOuter(), bvNone);
  EXPECT_TRUE(form->img.LegacyBitmap());

  // Strip and view must fill the client area without a gap: 57 + 531 = 588, both 843 wide.
  EXPECT_EQ(Placement(form->Panel1), QRect(0, 0, 843, 57));
  EXPECT_EQ(Placement(form->img), QRect(0, 57, 843, 531));
  EXPECT_EQ(Placement(form->Button2), QRect(16, 17, 106, 25));
  EXPECT_EQ(Placement(form->Button1), QRect(128, 17, 89, 25));
  EXPECT_EQ(Placement(form->Button3), QRect(223, 17, 75, 25));
  EXPECT_EQ(Placement(form->Button4), QRect(304, 17, 106, 25));

  // Grows the window first and then shrinks it below its design size, so the layout has to follow
  // in both directions. At 400 x 300 the view is left with 300 - 57 = 243 rows.
  for (const QSize size : {QSize(1200, 800), QSize(400, 300)}) {
    form->Widget()->resize(size);
    // Lets pending layout and resize events arrive before the placements are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(Placement(form->Panel1), QRect(0, 0, size.width(), 57));
    EXPECT_EQ(Placement(form->img), QRect(0, 57, size.width(), size.height() - 57));
    EXPECT_EQ(Placement(form->Button2), QRect(16, 17, 106, 25));
    EXPECT_EQ(Placement(form->Button1), QRect(128, 17, 89, 25));
    EXPECT_EQ(Placement(form->Button3), QRect(223, 17, 75, 25));
  }
}

// The numbers count separately within each parent: view and strip are 0 and 1 in the window, and
// the buttons start again at 0 inside the strip.
TEST_F(ProgramTest, MainWindowTabOrderRunsFromTheViewToTheStrip) {
  EXPECT_EQ(form->img.TabOrder(), 0);
  EXPECT_EQ(form->Panel1.TabOrder(), 1);
  EXPECT_EQ(form->Button2.TabOrder(), 0);
  EXPECT_EQ(form->Button1.TabOrder(), 1);
  EXPECT_EQ(form->Button3.TabOrder(), 2);
  EXPECT_EQ(form->Button4.TabOrder(), 3);

  Activate(*form);
  // Focus is set directly so that the walk starts at a known control; one Tab must then lead from
  // order 0 to order 1.
  form->Button2.Widget()->setFocus();
  QTest::keyClick(form->Button2.Widget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->Button1.Widget());
}

TEST_F(ProgramTest, PreviewDialogKeepsItsAnchors) {
  Tscanpreview_form dialog(nullptr);
  EXPECT_EQ(dialog.Caption(), "Scan preview");
  EXPECT_EQ(dialog.ClientWidth(), 549);
  EXPECT_EQ(dialog.ClientHeight(), 566);
  EXPECT_EQ(dialog.Left(), 0);
  EXPECT_EQ(dialog.Top(), 0);

  // Holds a reference, so that controls of different classes fit in one table; the dialog must
  // outlive the table.
  struct Control {
    const TControl& control;
    Placed placed;
  };
  // The growth of the window, 549 x 566 to 700 x 650. The resized column is written in terms of
  // these two, so changing them keeps table and resize in step.
  const int dx = 151;
  const int dy = 84;
  // Example of a row: JfSpeedButton2 ends at 440 + 100 = 540, 9 short of the width 549. After the
  // growth it starts at 591 and ends at 691, again 9 short of 700, while its top stays at 12. The
  // view keeps its corner and grows to 683 x 515.
  const std::vector<Control> controls = {
      {dialog.Label5, {"Label5", {8, 5, 65, 13}, {8, 5, 65, 13}}},
      {dialog.dpi_edit, {"dpi_edit", {8, 24, 70, 21}, {8, 24, 70, 21}}},
      {dialog.JfSpeedButton2, {"JfSpeedButton2", {440, 12, 100, 30}, {440 + dx, 12, 100, 30}}},
      {dialog.img, {"img", {9, 51, 532, 431}, {9, 51, 532 + dx, 431 + dy}}},
      {dialog.Label1, {"Label1", {21, 504, 22, 13}, {21, 504 + dy, 22, 13}}},
      {dialog.Label2, {"Label2", {110, 503, 22, 13}, {110, 503 + dy, 22, 13}}},
      {dialog.Label3, {"Label3", {204, 504, 26, 13}, {204, 504 + dy, 26, 13}}},
      {dialog.Label4, {"Label4", {293, 503, 23, 13}, {293, 503 + dy, 23, 13}}},
      {dialog.x_edit, {"x_edit", {21, 522, 57, 21}, {21, 522 + dy, 57, 21}}},
      {dialog.y_edit, {"y_edit", {110, 522, 57, 21}, {110, 522 + dy, 57, 21}}},
      {dialog.w_edit, {"w_edit", {204, 522, 57, 21}, {204, 522 + dy, 57, 21}}},
      {dialog.h_edit, {"h_edit", {293, 522, 57, 21}, {293, 522 + dy, 57, 21}}},
      {dialog.ok_but, {"ok_but", {384, 514, 75, 30}, {384 + dx, 514 + dy, 75, 30}}},
      {dialog.JfSpeedButton1, {"JfSpeedButton1", {465, 514, 75, 30}, {465 + dx, 514 + dy, 75, 30}}},
  };
  for (const Control& c : controls) {
    EXPECT_EQ(Placement(c.control), Expected(c.control, c.placed.design)) << c.placed.name;
  }
  // Shown before the resize, because Qt holds back the resize event of a hidden widget until it is
  // shown, and the anchors are to be seen reacting to a live resize.
  dialog.Show();
  dialog.Widget()->resize(549 + dx, 566 + dy);
  QCoreApplication::processEvents();
  for (const Control& c : controls) {
    EXPECT_EQ(Placement(c.control), Expected(c.control, c.placed.resized)) << c.placed.name;
  }
}

TEST_F(ProgramTest, PreviewDialogCaptionsFieldsAndTabOrder) {
  Tscanpreview_form dialog(nullptr);
  EXPECT_EQ(dialog.Label5.Caption(), "DPI PREVIEW");
  EXPECT_EQ(dialog.Label1.Caption(), "X cm");
  EXPECT_EQ(dialog.Label2.Caption(), "Y cm");
  EXPECT_EQ(dialog.Label3.Caption(), "W cm");
  EXPECT_EQ(dialog.Label4.Caption(), "H cm");
  EXPECT_EQ(dialog.JfSpeedButton2.Caption(), "Reload preview");
  EXPECT_EQ(dialog.ok_but.Caption(), "Acquire");
  EXPECT_EQ(dialog.JfSpeedButton1.Caption(), "Cancel");
  EXPECT_EQ(dialog.dpi_edit.Text(), "72");
  for (const TEdit* edit : {&dialog.x_edit, &dialog.y_edit, &dialog.w_edit, &dialog.h_edit}) {
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(edit->Color(), clBtnFace);
  }
  EXPECT_TRUE(dialog.x_edit.ReadOnly());
  EXPECT_TRUE(dialog.y_edit.ReadOnly());
  EXPECT_FALSE(dialog.w_edit.ReadOnly());
  EXPECT_FALSE(dialog.h_edit.ReadOnly());
  EXPECT_TRUE(dialog.img.AutoStretch());
  EXPECT_TRUE(dialog.img.AutoShrink());
  EXPECT_TRUE(dialog.img.MouseInteractGeneral().Contains(miSelect));

  // The position in this list is the expected TabOrder, from 0 for w_edit to 5 for dpi_edit. A
  // control added to the dialog's order shifts the numbers after it, so insert it here at the same
  // place.
  const std::vector<const TControl*> tabOrder = {&dialog.w_edit, &dialog.h_edit, &dialog.img,
                                                 &dialog.x_edit, &dialog.y_edit, &dialog.dpi_edit};
  for (size_t i = 0; i < tabOrder.size(); ++i) {
    EXPECT_EQ(tabOrder[i]->TabOrder(), static_cast<int32_t>(i));
  }
  dialog.Show();
  Activate(dialog);
  dialog.w_edit.Widget()->setFocus();
  QTest::keyClick(dialog.w_edit.Widget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog.h_edit.Widget());
  dialog.Hide();
}

// Adds nothing to its base; it gives these tests a suite name of their own. The base starts no
// program by itself, so a test decides how many runs share its one environment.
class RememberedPlaceTest : public ProgramRunsTest {};

// Moved and resized as a window manager does it for the user; the next run
// opens there, at that size.
TEST_F(RememberedPlaceTest, MainWindowComesBackWhereAndAsLargeAsItWasLeft) {
  // move() places the frame's corner while resize() sets the client size without the frame. The
  // events are processed before the run ends, so the program has seen both changes by then.
  RunProgram([](TForm1& form, Person& /*person*/) {
    form.Widget()->move(120, 90);
    form.Widget()->resize(700, 500);
    QCoreApplication::processEvents();
  });
  // Nothing is moved in this run, so the numbers can only come from what the first one left. The
  // corner is read from frameGeometry() to match move(), and the view gets 500 - 57 = 443 rows.
  RunProgram([](TForm1& form, Person& /*person*/) {
    EXPECT_EQ(form.Widget()->frameGeometry().topLeft(), QPoint(120, 90));
    EXPECT_EQ(form.ClientWidth(), 700);
    EXPECT_EQ(form.ClientHeight(), 500);
    EXPECT_EQ(Placement(form.img), QRect(0, 57, 700, 443));
  });
}

}  // namespace
}  // namespace e2e
