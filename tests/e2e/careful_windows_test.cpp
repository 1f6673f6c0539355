// The windows as a careful desktop program has them: closing what is
// disabled, signals, the error box's title, texts that are never cut off.
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <csignal>

#include "app/icon/app_icon.h"
#include "program_fixture.h"

namespace e2e {
namespace {

bool Shown(const TForm& window) { return window.Widget()->isVisible(); }

TEST_F(ProgramTest, TheMainWindowUnderThePreviewIgnoresItsCloseBox) {
  // Starts as true, so the check below fails if the preview step did not run.
  bool closedUnderPreview = true;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    form->Widget()->close();
    // Lets any posted close or quit take effect before the state is read.
    QCoreApplication::processEvents();
    closedUnderPreview = !Shown(*form) || app.Terminated();
    EXPECT_TRUE(Shown(d)) << "the command goes on";
    Click(d.JfSpeedButton1);
  });
  Click(form->Button1);

  EXPECT_FALSE(closedUnderPreview);
  EXPECT_TRUE(Shown(*form));
  EXPECT_FALSE(app.Terminated());
}

struct CloseWay {
  const char* name;
  std::function<void(TForm&)> close;
};

class CloseDuringScanTest : public ProgramTest, public ::testing::WithParamInterface<CloseWay> {};

// The source's own dialog is open: the source is enabled, the engine runs its
// loop and the main window is its active, enabled form. Closing it ends the
// scan through the engine's own road (its loop ends, the source is disabled
// and closed), and only then the program.
TEST_P(CloseDuringScanTest, EndsTheScanFirstThenTheProgram) {
  bool acquireReturned = false;
  bool acquired = true;
  bool terminatedBeforeScanEnded = false;
  person.Then(
      "the main window", [this] { return Shown(*form); },
      [&] {
        MainParams().SetVisibleDialog(true);
        acquired = form->img.IO().Acquire(false);
        acquireReturned = true;
      });
  person.Then(
      "the scanner's dialog", [] { return SourceDialogTitled("E2E First") != nullptr; },
      [&] {
        GetParam().close(*form);
        terminatedBeforeScanEnded = acquireReturned;
      });
  app.Run();

  EXPECT_TRUE(acquireReturned);
  EXPECT_FALSE(terminatedBeforeScanEnded);
  EXPECT_FALSE(acquired);
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(Shown(*form));
  EXPECT_EQ(Requests("MSG_ENABLEDS").size(), 1u);
  EXPECT_EQ(Requests("MSG_DISABLEDS").size(), 1u) << "the engine walked its states down";
  EXPECT_EQ(Requests("MSG_CLOSEDS").size(), Requests("MSG_OPENDS").size());
}

// The name becomes the suffix of the test. The signals ignore the form since they go to the
// process; with no handler installed, the default action of either would end the test run itself.
INSTANTIATE_TEST_SUITE_P(Ways, CloseDuringScanTest,
                         ::testing::Values(CloseWay{"CloseBox",
                                                    [](TForm& f) { f.Widget()->close(); }},
                                           CloseWay{"SigTerm", [](TForm&) { std::raise(SIGTERM); }},
                                           CloseWay{"SigInt", [](TForm&) { std::raise(SIGINT); }}),
                         [](const auto& p) { return p.param.name; });

// The click is made from within app.Run, so the signal arrives with two loops on the stack: the
// program's and the preview's. Both have to end, the inner one first, for commandEnded to be set.
TEST_F(ProgramTest, ASignalUnderThePreviewEndsTheCommandAndTheProgram) {
  bool commandEnded = false;
  person.Then(
      "the main window", [this] { return Shown(*form); },
      [&] {
        Click(form->Button1);
        commandEnded = true;
      });
  InPreview("the preview", [](Tscanpreview_form&) { std::raise(SIGINT); });
  app.Run();

  EXPECT_TRUE(commandEnded);
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(Shown(*form));
  EXPECT_EQ(Requests("MSG_ENABLEDS").size(), 1u) << "no final scan";
}

TEST_F(ProgramTest, TheErrorBoxCarriesTheApplicationsTitle) {
  QString title;
  InPreview("the preview", [](Tscanpreview_form& d) { Click(d.ok_but); });
  person.Then(
      "the error box", [] { return ErrorBox() != nullptr; },
      [&] {
        // Read before the box is confirmed, since ErrorBox finds visible boxes only.
        title = ErrorBox()->windowTitle();
        ConfirmErrorBox();
      });
  Click(form->Button1);

  EXPECT_EQ(title, "Korvel Acquire");
}

// What an edit shows on its left: the pixels of its text's first characters.
QImage LeftPart(QWidget& edit, int width) {
  return edit.grab().toImage().copy(0, 0, width, edit.height());
}

TEST_F(ProgramTest, ACentimetreFieldShowsTheBeginningOfItsText) {
  QImage shown;
  QImage beginning;
  std::string text;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    // 40 pixels at 72 dpi: W 1.41111111111111, wider than the field.
    DragOnImage(d.img, {36, 72}, {76, 122});
    text = d.w_edit.Text();
    QWidget& edit = *d.w_edit.Widget();
    // A plain edit with the same place, font and colours but a text that fits. Its left part
    // matches the field's only if the field is not scrolled towards the end of its longer text.
    QLineEdit reference;
    reference.setParent(edit.parentWidget());
    reference.setGeometry(edit.geometry());
    reference.setFont(edit.font());
    reference.setPalette(edit.palette());
    reference.setAutoFillBackground(edit.autoFillBackground());
    reference.setText("1.4");
    reference.show();
    const int width = reference.fontMetrics().horizontalAdvance("1.4");
    shown = LeftPart(edit, width);
    beginning = LeftPart(reference, width);
    Click(d.JfSpeedButton1);
  });
  Click(form->Button1);

  ASSERT_EQ(text, "1.41111111111111");
  // Two null images compare equal, so a step that did not run would otherwise pass.
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown, beginning);
}

// The desktop pairs the windows with the installed menu entry by this name.
TEST_F(ProgramTest, TheWindowsCarryTheProgramsIconAndDesktopName) {
  EXPECT_EQ(QGuiApplication::desktopFileName(), "org.korvel.Acquire");
  const QIcon icon = form->Widget()->windowIcon();
  ASSERT_FALSE(icon.isNull());
  // Both sides get one format because QImage takes images of different formats as unequal; the
  // ratio 1.0 keeps the pixmap at 48 pixels on a scaled screen.
  EXPECT_EQ(icon.pixmap(QSize(48, 48), 1.0).toImage().convertToFormat(QImage::Format_ARGB32),
            DrawAppIcon(48).convertToFormat(QImage::Format_ARGB32));
}

TEST_F(ProgramTest, LabelsAreSizedToTheirCaptionsWhateverTheFont) {
  Tscanpreview_form dialog(nullptr);
  const std::vector<const TLabel*> labels = {&dialog.Label1, &dialog.Label2, &dialog.Label3,
                                             &dialog.Label4, &dialog.Label5};
  for (const int height : {-11, -24}) {
    dialog.SetFont(TFont{"Tahoma", height, clWindowText});
    for (const TLabel* label : labels) {
      // Measured with the font the widget really has, so the check holds when Tahoma is replaced
      // by another font.
      const QFontMetrics metrics = label->Widget()->fontMetrics();
      const QString caption = QString::fromStdString(label->Caption());
      EXPECT_GE(label->Width(), metrics.horizontalAdvance(caption)) << label->Caption();
      EXPECT_GE(label->Height(), metrics.height()) << label->Caption();
    }
  }
}

}  // namespace
}  // namespace e2e
