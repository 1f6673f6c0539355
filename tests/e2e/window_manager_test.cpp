// The modal windows under a real window manager, as the X server reports
// them: each is transient for the window it opened from, and a click on that
// window does not bury it. Runs on X only (.ci/windows-on-x); elsewhere
// there is no window manager to ask.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "program_fixture.h"

namespace e2e {
namespace {

bool OnX() { return QGuiApplication::platformName() == "xcb"; }

QString Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(10000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
  }
  return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The X window ids a property holds ("0x1e00007, 0x1e0000c").
std::vector<WId> WindowIds(const QString& xpropLine) {
  std::vector<WId> ids;
  const QRegularExpression hex("0x[0-9a-fA-F]+");
  for (auto match = hex.globalMatch(xpropLine.section('#', 1)); match.hasNext();) {
    ids.push_back(match.next().captured().toULongLong(nullptr, 16));
  }
  return ids;
}

WId TransientFor(const QWidget& window) {
  const std::vector<WId> ids =
      WindowIds(Run("xprop", {"-id", QString::number(window.winId()), "WM_TRANSIENT_FOR"}));
  return ids.empty() ? 0 : ids.front();
}

// The frames of the window manager lie around the client windows; the
// stacking list names the clients, bottom first.
std::vector<WId> Stacking() {
  return WindowIds(Run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}));
}

bool Above(WId upper, WId lower) {
  const std::vector<WId> order = Stacking();
  const auto u = std::find(order.begin(), order.end(), upper);
  const auto l = std::find(order.begin(), order.end(), lower);
  return u != order.end() && l != order.end() && u > l;
}

// Waits a little for the window manager, which works in its own process.
void LetTheWindowManagerWork() {
  for (int i = 0; i < 20; ++i) QTest::qWait(25);
}

// A real click through the X server, which the window manager sees.
void ClickOnScreen(QPoint point) {
  Run("xdotool",
      {"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

// A point of the main window that the other window does not cover.
std::optional<QPoint> UncoveredPoint(const QWidget& main, const QWidget& other) {
  const QRect frame = main.frameGeometry();
  const QRect covered = other.frameGeometry();
  for (const QPoint p : {frame.bottomRight() - QPoint(20, 20), frame.topRight() + QPoint(-20, 80),
                         frame.bottomLeft() + QPoint(20, -20)}) {
    if (!covered.contains(p)) return p;
  }
  return std::nullopt;
}

TEST_F(ProgramTest, PreviewStaysAboveTheMainWindowUnderAWindowManager) {
  if (!OnX()) GTEST_SKIP() << "needs an X server with a window manager";
  QWidget& main = *form->Widget();
  WId transientFor = 0;
  bool aboveAtFirst = false;
  bool aboveAfterClick = false;
  std::optional<QPoint> clicked;
  QPoint place;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    QWidget& preview = *d.Widget();
    LetTheWindowManagerWork();
    transientFor = TransientFor(preview);
    aboveAtFirst = Above(preview.winId(), main.winId());
    place = preview.frameGeometry().topLeft();
    clicked = UncoveredPoint(main, preview);
    if (clicked) ClickOnScreen(*clicked);
    LetTheWindowManagerWork();
    aboveAfterClick = Above(preview.winId(), main.winId());
    Click(d.JfSpeedButton1);
  });
  Click(form->Button1);

  EXPECT_EQ(transientFor, main.winId()) << "WM_TRANSIENT_FOR names the main window";
  EXPECT_TRUE(aboveAtFirst);
  ASSERT_TRUE(clicked.has_value()) << "the preview covers the main window";
  EXPECT_TRUE(aboveAfterClick) << "a click on the main window at " << clicked->x() << ", "
                               << clicked->y() << " raised it over the preview";
  EXPECT_EQ(place, QPoint(0, 0)) << "the preview keeps its designed place";
}

// The scanner's own dialog, opened by "Scanner settings...", and the error
// box of a failed command: each transient for the main window.
TEST_F(ProgramTest, ScannersDialogAndErrorBoxAreTransientForTheMainWindow) {
  if (!OnX()) GTEST_SKIP() << "needs an X server with a window manager";
  const WId main = form->Widget()->winId();
  WId dialogFor = 0;
  person.Then(
      "the scanner's dialog", [] { return SourceDialogTitled("E2E First") != nullptr; },
      [&] {
        QDialog& dialog = *SourceDialogTitled("E2E First");
        LetTheWindowManagerWork();
        dialogFor = TransientFor(dialog);
        ClickButtonOf(dialog, "Cancel");
      });
  Click(form->Button4);
  EXPECT_EQ(dialogFor, main);

  // "Acquire" with no area marked: the error box of the command.
  WId boxFor = 0;
  InPreview("the preview", [](Tscanpreview_form& d) { Click(d.ok_but); });
  person.Then(
      "the error box", [] { return ErrorBox() != nullptr; },
      [&] {
        LetTheWindowManagerWork();
        boxFor = TransientFor(*ErrorBox());
        errorBoxTexts.push_back(ConfirmErrorBox());
      });
  Click(form->Button1);
  EXPECT_EQ(boxFor, main);
  EXPECT_EQ(errorBoxTexts.size(), 1u);
}

// The progress window of a slow scanner's final scan: transient for the
// main window and above it while the scan runs.
TEST_F(ProgramTest, TheProgressWindowIsTransientForTheMainWindow) {
  if (!OnX()) GTEST_SKIP() << "needs an X server with a window manager";
  SelectSlowScanner();
  const WId main = form->Widget()->winId();
  WId progressFor = 0;
  bool above = false;
  InPreview("the preview", [](Tscanpreview_form& d) {
    DragOnImage(d.img, {36, 72}, {136, 122});
    Click(d.ok_but);
  });
  person.Then(
      "the progress window", [] { return ProgressWindow() != nullptr; },
      [&] {
        QDialog& window = *ProgressWindow();
        LetTheWindowManagerWork();
        progressFor = TransientFor(window);
        above = Above(window.winId(), main);
        ClickButtonOf(window, "Cancel");
      });
  Click(form->Button1);
  EXPECT_EQ(progressFor, main);
  EXPECT_TRUE(above);
}

// While the progress window shows, the main window takes no input, as the
// modal acquisition has it: a click on "Acquire..." (on X a real one
// through the window manager too) opens no second preview inside the scan.
TEST_F(ProgramTest, WhileTheProgressWindowShowsTheMainWindowTakesNoClick) {
  SelectSlowScanner();
  bool scanning = false;
  bool secondPreview = false;
  InPreview("the preview", [](Tscanpreview_form& d) {
    DragOnImage(d.img, {36, 72}, {136, 122});
    Click(d.ok_but);
  });
  person.Then(
      "the progress window", [] { return ProgressWindow() != nullptr; },
      [&] {
        scanning = true;
        Click(form->Button1);
        if (OnX()) {
          LetTheWindowManagerWork();
          const QWidget& acquire = *form->Button1.Widget();
          ClickOnScreen(acquire.mapToGlobal(acquire.rect().center()));
          LetTheWindowManagerWork();
        }
        if (ProgressWindow() != nullptr) ClickButtonOf(*ProgressWindow(), "Cancel");
      });
  // A preview opened inside the scan is closed again, so the test ends.
  QTimer closer;
  closer.callOnTimeout([&] {
    if (!scanning || scanpreview_form == nullptr || !scanpreview_form->Widget()->isVisible())
      return;
    secondPreview = true;
    scanpreview_form->SetModalResult(mrCancel);
  });
  closer.start(10);
  Click(form->Button1);
  EXPECT_TRUE(scanning);
  EXPECT_FALSE(secondPreview) << "the click reached the main window";
}

// The close box of the main window's frame, clicked through the window
// manager during a scan, is the progress window's Cancel: the scan ends at
// once and then the program.
TEST_F(ProgramTest, TheFramesCloseBoxDuringAScanCancelsItAndEndsTheProgram) {
  if (!OnX()) GTEST_SKIP() << "needs an X server with a window manager";
  SelectSlowScanner();
  const korvel::test::TraceCapture trace;
  InPreview("the preview", [](Tscanpreview_form& d) {
    DragOnImage(d.img, {36, 72}, {136, 122});
    LetTheWindowManagerWork();
    const QWidget& acquire = *d.ok_but.Widget();
    ClickOnScreen(acquire.mapToGlobal(acquire.rect().center()));
  });
  person.Then(
      "the progress window", [] { return ProgressWindow() != nullptr; },
      [&] {
        LetTheWindowManagerWork();
        ClickOnScreen(form->Widget()->frameGeometry().topRight() + QPoint(-9, 9));
      });
  Click(form->Button1);
  EXPECT_TRUE(trace.Has("KVTW_XferReady : TWRC_CANCEL"))
      << ::testing::PrintToString(trace.Entries());
  EXPECT_TRUE(app.Terminated());
}

// The preview is scanned before its dialog shows: the progress window of
// that scan belongs to the main window, not to the dialog still hidden, so
// a window manager keeps it above the main window and places it over it.
TEST_F(ProgramTest, PreviewProgressWindowBelongsToTheMainWindow) {
  env.AddProfile("1_first.profile", kFirstProfile + "row_delay_us = 4000\n");
  QWidget& main = *form->Widget();
  const QWidget* owner = nullptr;
  WId transientFor = 0;
  person.Then(
      "the preview's progress window", [] { return ProgressWindow() != nullptr; },
      [&] {
        QDialog& progress = *ProgressWindow();
        owner = progress.parentWidget() != nullptr ? progress.parentWidget()->window() : nullptr;
        if (OnX()) transientFor = TransientFor(progress);
      });
  InPreview("the preview", [](Tscanpreview_form& d) { Click(d.JfSpeedButton1); });
  Click(form->Button1);

  EXPECT_EQ(owner, &main);
  if (OnX()) {
    EXPECT_EQ(transientFor, main.winId()) << "WM_TRANSIENT_FOR names the main window";
  }
}

}  // namespace
}  // namespace e2e
