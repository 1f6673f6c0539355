// The final scan of SANE's test device from the main window while the device
// is slow or fails: the source's progress window over the main window, its
// Cancel keeping the rows received in the view, a jam told before the
// failure reaches the application.
#include "program_fixture.h"
#include "sane_reference.h"
#include "twain/parameters/twain_params.h"
#include "view_image.h"

namespace e2e {
namespace {

using korvel::test::Image;

const std::string kDevice = "Noname frontend-tester";
constexpr double kDpi = 300;

struct SlowCase {
  const char* name;
  const char* testConf;  // beside one colour device
  const char* button;    // pressed once the progress window offers it
  const char* told;      // what the window says
  const char* traced;    // the engine's answer to the transfer
  uint16_t condition;
  bool rowsKept;  // some rows came before the scan ended
};

class SaneProgressTest : public ProgramTest, public ::testing::WithParamInterface<SlowCase> {};

// The framed scan's settings as "Acquire..." makes them, without the
// preview (which the same slow device would give).
TEST_P(SaneProgressTest, TheProgressWindowAnswersAndTheViewKeepsTheRowsReceived) {
  const SlowCase& c = GetParam();
  env.UseSaneTestBackend(
      std::string("number_of_devices 1\nmode Color\ndepth 8\ntest-picture \"Color pattern\"\n") +
      c.testConf);
  env.SetUserSelect(kDevice);
  Click(form->Button2);
  ASSERT_EQ(form->img.IO().SelectedAcquireSource().Name, kDevice);
  const korvel::test::TraceCapture trace;

  QString texts;
  QWidget* over = nullptr;
  bool answeredFirst = false;
  person.Then(
      "the main window", [this] { return form->Widget()->isVisible(); },
      [this] {
        TKVAcquireParams& p = MainParams();
        p.SetXResolution(kDpi);
        p.SetYResolution(kDpi);
        p.SetAutoFeed(false);
        p.SetVisibleDialog(false);
        form->img.IO().Acquire(false);
        form->Close();
      });
  person.Then(
      std::string("the progress window with ") + c.button,
      [&c] {
        QDialog* window = ProgressWindow();
        return window != nullptr && TextsOf(*window).contains(c.told);
      },
      [&] {
        QDialog& window = *ProgressWindow();
        texts = TextsOf(window);
        over = window.parentWidget();
        answeredFirst = trace.Has(c.traced);
        ClickButtonOf(window, c.button);
      });
  app.Run();

  EXPECT_TRUE(texts.contains(QString::fromStdString(kDevice))) << texts.toStdString();
  EXPECT_EQ(over, form->Widget()) << "over the main window";
  EXPECT_FALSE(answeredFirst) << "the engine had the answer before the user";
  EXPECT_TRUE(trace.Has(c.traced)) << ::testing::PrintToString(trace.Entries());
  EXPECT_EQ(form->img.IO().TwainParams().LastConditionCode, c.condition);
  EXPECT_EQ(ErrorBox(), nullptr) << "the program itself stays silent";
  const int32_t rows = RowsCopied(trace);
  const Image image = FromView(form->img);
  EXPECT_EQ(rows > 0, c.rowsKept) << rows;
  if (rows == 0) return;
  EXPECT_LT(rows, image.height);
  const Image expected = korvel::test::ReadWithLibsane(
      "test:0",
      {{"mode", std::string("Color")}, {"depth", 8}, {"resolution", kDpi}, {"read-delay", 0}});
  EXPECT_EQ(korvel::test::FirstDifference(FirstRows(expected, rows), FirstRows(image, rows)), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SaneProgressTest,
                         ::testing::Values(
                             // 100 ms after each buffer the device's reader passes on: seconds.
                             SlowCase{"Cancel", "read-delay true\nread-delay-duration 100000\n",
                                      "Cancel", "", "KVTW_XferReady : TWRC_CANCEL", 0, true},
                             // Every read answered so.
                             SlowCase{"Jam", "read-status-code SANE_STATUS_JAMMED\n", "OK",
                                      "jammed", "KVTW_XferReady : TWRC_FAILURE",
                                      twain::TWCC_PAPERJAM, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace e2e
