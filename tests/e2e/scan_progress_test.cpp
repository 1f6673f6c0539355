// The final scan of a slow scanner as a person meets it: the scanner's
// progress window over the main window, its Cancel, a jam told in it, and
// the main window closed while the scan runs. The rows received before the
// scan ended stay in the main window's view.
#include <QPushButton>
#include <algorithm>
#include <csignal>

#include "program_fixture.h"
#include "twain/parameters/twain_params.h"

namespace e2e {
namespace {

// The area 100 x 50 pixels at 36, 72 of the 72-dpi preview, in inches: 208
// rows at 300 dpi.
const Area kDraggedArea{0.5, 1.0, (1.27 + 3.52777777777778) / 2.54,
                        (2.54 + 1.76388888888889) / 2.54};
constexpr int32_t kRows = 208;

bool Offers(const QDialog& dialog, const char* button) {
  const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
  return std::any_of(buttons.begin(), buttons.end(), [button](const QPushButton* b) {
    return b->isVisible() && b->text() == button;
  });
}

class ScanProgressTest : public ProgramTest {
 protected:
  // The slow scanner selected, with more settings in its profile. Its final
  // scan takes four seconds; the progress window shows after half of one.
  void SelectSlowScanner(const std::string& extra = "") {
    profile = kSlowProfile + extra;
    ProgramTest::SelectSlowScanner(profile);
  }

  // The usual area dragged on the preview of "Acquire...", then "Acquire";
  // the trace from here on is the final scan's.
  void MarkTheArea() {
    InPreview("the preview", [this](Tscanpreview_form& d) {
      DragOnImage(d.img, {36, 72}, {136, 122});
      trace.Restart();
      Click(d.ok_but);
    });
  }

  // The main view holds the final scan's first rows, as many as arrived and
  // fewer than the whole area, and nothing else was copied into it.
  void ExpectTheRowsReceived(int32_t atMost) {
    const int32_t rows = RowsCopied(trace);
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, atMost);
    const TKVBitmap& image = form->img.Bitmap();
    ASSERT_EQ(image.Height(), kRows);
    vscan::ExpectedImage expected = Expected(profile, FrameOf(kDraggedArea), 300, twain::TWPT_RGB,
                                             24, vscan::DestFormat::kv24RGB);
    expected.height = rows;
    EXPECT_EQ(vscan::FirstDifference(expected, image.Width(), rows,
                                     [&image](int32_t y) { return image.Scanline(y); }),
              std::nullopt);
  }

  std::string profile;
  korvel::test::TraceCapture trace;
};

TEST_F(ScanProgressTest, CancelInTheProgressWindowKeepsTheRowsReceivedInTheView) {
  SelectSlowScanner();
  MarkTheArea();
  QString texts;
  QWidget* over = nullptr;
  person.Then(
      "the progress window", [] { return ProgressWindow() != nullptr; },
      [&] {
        QDialog& window = *ProgressWindow();
        texts = TextsOf(window);
        over = window.parentWidget();
        ClickButtonOf(window, "Cancel");
      });
  Click(form->Button1);

  EXPECT_TRUE(texts.contains(QString::fromStdString(kSlow))) << texts.toStdString();
  EXPECT_EQ(over, form->Widget()) << "over the main window";
  EXPECT_TRUE(trace.Has("KVTW_XferReady : TWRC_CANCEL"))
      << ::testing::PrintToString(trace.Entries());
  ExpectTheRowsReceived(kRows);
  EXPECT_EQ(ProgressWindow(), nullptr);
  EXPECT_EQ(ErrorBox(), nullptr) << "a cancelled scan is silent";
}

// The jam comes half way down the page: it is told, and only once the user
// has read it does the failure reach the application, with the rows before.
TEST_F(ScanProgressTest, AJamIsToldThenTheFailureReachesTheApplication) {
  SelectSlowScanner("paper_jam_page = 1\n");
  MarkTheArea();
  QString texts;
  bool failedBeforeOk = true;
  person.Then(
      "the jam in the progress window",
      [] { return ProgressWindow() != nullptr && Offers(*ProgressWindow(), "OK"); },
      [&] {
        QDialog& window = *ProgressWindow();
        texts = TextsOf(window);
        failedBeforeOk = trace.Has("KVTW_XferReady : DAT_IMAGEMEMXFER FAILED! (image terminated?)");
        ClickButtonOf(window, "OK");
      });
  Click(form->Button1);

  EXPECT_TRUE(texts.contains("The paper is jammed.")) << texts.toStdString();
  EXPECT_FALSE(failedBeforeOk) << "the application heard of it before the user";
  EXPECT_TRUE(trace.Has("KVTW_XferReady : TWRC_FAILURE"))
      << ::testing::PrintToString(trace.Entries());
  EXPECT_EQ(form->img.IO().TwainParams().LastConditionCode, twain::TWCC_PAPERJAM)
      << form->img.IO().TwainParams().LastErrorStr;
  ExpectTheRowsReceived(kRows / 2 + 1);
  EXPECT_EQ(ProgressWindow(), nullptr);
  EXPECT_EQ(ErrorBox(), nullptr) << "the program itself stays silent";
}

// "Scan" in the scanner's own dialog, and the main window closed before the
// scan's first row: the application is ending, so the scan ends at once.
TEST_F(ScanProgressTest, TheMainWindowClosedAsTheScanStartsCancelsItBeforeItsFirstRow) {
  SelectSlowScanner();
  bool acquired = true;
  person.Then(
      "the main window", [this] { return form->Widget()->isVisible(); },
      [&] {
        MainParams().SetVisibleDialog(true);
        acquired = form->img.IO().Acquire(false);
      });
  person.Then(
      "the scanner's dialog", [] { return SourceDialogTitled(kSlow) != nullptr; },
      [this] {
        ClickButtonOf(*SourceDialogTitled(kSlow), "Scan");
        form->Widget()->close();
      });
  app.Run();

  EXPECT_FALSE(acquired);
  EXPECT_TRUE(trace.Has("KVTW_XferReady : TWRC_CANCEL"))
      << ::testing::PrintToString(trace.Entries());
  EXPECT_EQ(RowsCopied(trace), 0);
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(Requests("MSG_CLOSEDS").size(), Requests("MSG_OPENDS").size());
}

struct CloseWay {
  const char* name;
  std::function<void(TForm&)> close;
};

class CloseWhileScanningTest : public ScanProgressTest,
                               public ::testing::WithParamInterface<CloseWay> {};

// Closing the main window while the progress window shows is its Cancel:
// the scan ends at once with the rows received, then the program ends.
TEST_P(CloseWhileScanningTest, CancelsTheScanThenEndsTheProgram) {
  SelectSlowScanner();
  bool commandEnded = false;
  person.Then(
      "the main window", [this] { return form->Widget()->isVisible(); },
      [&] {
        Click(form->Button1);
        commandEnded = true;
      });
  MarkTheArea();
  person.Then(
      "the progress window", [] { return ProgressWindow() != nullptr; },
      [this] { GetParam().close(*form); });
  app.Run();

  EXPECT_TRUE(commandEnded);
  EXPECT_TRUE(trace.Has("KVTW_XferReady : TWRC_CANCEL"))
      << ::testing::PrintToString(trace.Entries());
  ExpectTheRowsReceived(kRows);
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(form->Widget()->isVisible());
  EXPECT_EQ(Requests("MSG_CLOSEDS").size(), Requests("MSG_OPENDS").size());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseWhileScanningTest,
    ::testing::Values(CloseWay{"CloseBox", [](TForm& f) { f.Widget()->close(); }},
                      CloseWay{"SigTerm", [](TForm&) { std::raise(SIGTERM); }}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace e2e
