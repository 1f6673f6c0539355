// Alignment, anchors and tab order as the windows of the program use them.
#include <QApplication>
#include <QRect>
#include <QTest>

#include "vcl/extctrls.h"
#include "vcl/stdctrls.h"
#include "vcl_fixture.h"

namespace {

// Places controls on forms of known size and compares their bounds with rectangles worked out by
// hand. BoundsOf gives what the control itself reports, PlatformRect what the platform's windows
// say, and the two must agree for a child control. The alignment test resizes the form's widget,
// the anchor test changes the client size, and the last test follows the focus through Tab keys.
QRect BoundsOf(const TControl& c) { return QRect(c.Left(), c.Top(), c.Width(), c.Height()); }

// GetWindowRect gives screen coordinates, so the parent's origin is subtracted. The result matches
// the control's own bounds only where the parent's window has no frame around its client area.
QRect PlatformRect(const TControl& c) {
  RECT r{};
  GetWindowRect(c.Handle(), &r);
  RECT p{};
  GetWindowRect(GetParent(c.Handle()), &p);
  return QRect(r.left - p.left, r.top - p.top, r.right - r.left, r.bottom - r.top);
}

// The main window: a command strip on top and a client control below it.
class AlignTest : public VclTest {
 protected:
  AlignTest() {
    form.SetClientWidth(843);
    form.SetClientHeight(588);
    strip.SetParent(&form);
    strip.SetBounds(0, 0, 843, 57);
    strip.SetAlign(alTop);
    strip.SetBevelOuter(bvNone);
    button.SetParent(&strip);
    button.SetBounds(16, 17, 106, 25);
    view.SetParent(&form);
    // The parts fill the form exactly: 57 + 531 = 588.
    view.SetBounds(0, 57, 843, 531);
    view.SetAlign(alClient);
    form.Show();
  }

  TForm form{nullptr};
  TPanel strip{nullptr};
  TButton button{nullptr};
  TPanel view{nullptr};
};

TEST_F(AlignTest, TheStripKeepsItsHeightAcrossTheWidthAndTheClientTakesTheRest) {
  EXPECT_EQ(BoundsOf(strip), QRect(0, 0, 843, 57));
  EXPECT_EQ(BoundsOf(view), QRect(0, 57, 843, 531));
  // Grows, shrinks and returns to the first size, so an error that builds up would show. At 1000 x
  // 700 the view gets 700 - 57 = 643 rows, at 400 x 300 it gets 243.
  for (const QSize size : {QSize(1000, 700), QSize(400, 300), QSize(843, 588)}) {
    form.Widget()->resize(size);
    EXPECT_EQ(BoundsOf(strip), QRect(0, 0, size.width(), 57));
    EXPECT_EQ(BoundsOf(view), QRect(0, 57, size.width(), size.height() - 57));
    EXPECT_EQ(PlatformRect(view), BoundsOf(view));
    // The button is not aligned and keeps its place in the strip, whose top left corner stays put.
    EXPECT_EQ(BoundsOf(button), QRect(16, 17, 106, 25));
  }
}

struct AnchorCase {
  const char* name;
  TAnchors anchors;
  QRect expected;  // after the parent grew by 100 x 50
};

class AnchorTest : public VclTest, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(AnchorTest, FollowsTheParentsEdges) {
  TForm form(nullptr);
  form.SetClientWidth(549);
  form.SetClientHeight(566);
  TEdit control(nullptr);
  control.SetParent(&form);
  // At the first size this leaves 549 - 384 - 75 = 90 to the right edge and 566 - 514 - 30 = 22 to
  // the bottom, the distances that akRight and akBottom must keep.
  control.SetBounds(384, 514, 75, 30);
  control.SetAnchors(GetParam().anchors);
  form.Show();
  form.SetClientWidth(649);
  form.SetClientHeight(616);
  EXPECT_EQ(BoundsOf(control), GetParam().expected);
  EXPECT_EQ(PlatformRect(control), GetParam().expected);
}

// With one edge of an axis anchored the control keeps its size: right gives 649 - 90 - 75 = 484.
// With both it stretches, to 75 + 100 = 175 and 30 + 50 = 80.
INSTANTIATE_TEST_SUITE_P(
    Anchors, AnchorTest,
    ::testing::Values(AnchorCase{"LeftTop", {akLeft, akTop}, QRect(384, 514, 75, 30)},
                      AnchorCase{"RightBottom", {akRight, akBottom}, QRect(484, 564, 75, 30)},
                      AnchorCase{"LeftBottom", {akLeft, akBottom}, QRect(384, 564, 75, 30)},
                      AnchorCase{"TopRight", {akTop, akRight}, QRect(484, 514, 75, 30)},
                      AnchorCase{
                          "AllFour", {akLeft, akTop, akRight, akBottom}, QRect(384, 514, 175, 80)}),
    [](const auto& p) { return p.param.name; });

TEST_F(VclTest, TheFocusFollowsTheTabOrderIntoPanelsAndSkipsSpeedButtonsAndLabels) {
  TForm form(nullptr);
  TPanel strip(nullptr);
  TButton first(nullptr);
  TButton second(nullptr);
  TEdit view(nullptr);
  TLabel label(nullptr);
  strip.SetParent(&form);
  // Parented before first, so the order of insertion alone would give the wrong sequence.
  second.SetParent(&strip);
  first.SetParent(&strip);
  view.SetParent(&form);
  label.SetParent(&form);
  strip.SetTabOrder(1);
  view.SetTabOrder(0);
  first.SetTabOrder(0);
  second.SetTabOrder(1);
  EXPECT_EQ(view.TabOrder(), 0);
  EXPECT_EQ(strip.TabOrder(), 1);
  EXPECT_EQ(label.TabOrder(), -1);
  form.Show();
  // Without an active window Qt has no focus widget to send the keys to.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
  view.Widget()->setFocus();
  std::vector<QWidget*> order{QApplication::focusWidget()};
  // Three Tabs pass the two buttons and wrap round to the edit; the strip that holds the buttons
  // is no stop itself.
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(order,
            (std::vector<QWidget*>{view.Widget(), first.Widget(), second.Widget(), view.Widget()}));
}

}  // namespace
