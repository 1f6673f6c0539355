// How the application ends: the close box of a disabled form, Terminate
// reaching every loop even when an inner one takes the quit for itself, and
// SIGINT/SIGTERM.
#include <QTest>
#include <csignal>

#include "vcl_fixture.h"
#include "win/message.h"

namespace {

TEST_F(VclTest, ADisabledFormIgnoresItsCloseBox) {
  TForm& main = app.CreateForm<TForm>();
  main.Show();
  EnableWindow(main.Handle(), FALSE);
  main.Widget()->close();
  EXPECT_TRUE(main.Widget()->isVisible());
  EXPECT_FALSE(app.Terminated());
  EnableWindow(main.Handle(), TRUE);
  main.Widget()->close();
  EXPECT_FALSE(main.Widget()->isVisible());
  EXPECT_TRUE(app.Terminated());
}

// A loop like the engine's: it ends on WM_QUIT and does not post it again.
void LoopThatTakesTheQuit() {
  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}

TEST_F(VclTest, TerminateEndsTheModalFormAndRunWhenAnInnerLoopTookTheQuit) {
  TForm& main = app.CreateForm<TForm>();
  TForm dialog(nullptr);
  TModalResult result = mrNone;
  bool innerEnded = false;
  Later([&] { result = dialog.ShowModal(); });
  Later(
      [&] {
        Later([&] { main.Close(); }, 10);
        LoopThatTakesTheQuit();
        innerEnded = true;
      },
      20);
  bool hung = false;
  Later(
      [&] {
        hung = true;
        dialog.SetModalResult(mrOk);
        PostQuitMessage(0);
      },
      5000);
  app.Run();
  EXPECT_FALSE(hung);
  EXPECT_TRUE(innerEnded);
  EXPECT_EQ(result, mrCancel);
  EXPECT_FALSE(main.Visible());
}

struct SignalCase {
  const char* name;
  int signal;
};

class SignalTest : public VclTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, ClosesTheMainFormFromInsideTheLoop) {
  TForm& main = app.CreateForm<TForm>();
  bool shownWhenRaised = false;
  Later([&] {
    shownWhenRaised = main.Widget()->isVisible();
    std::raise(GetParam().signal);
  });
  bool hung = false;
  Later(
      [&] {
        hung = true;
        app.Terminate();
      },
      5000);
  app.Run();
  EXPECT_FALSE(hung);
  EXPECT_TRUE(shownWhenRaised);
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(main.Visible());
}

// The second signal does not wait for the loop: the process ends by it.
TEST_P(SignalTest, ASecondOneEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int signal = GetParam().signal;
  EXPECT_EXIT(
      {
        app.CreateForm<TForm>();
        Later([signal] {
          std::raise(SIGTERM);
          std::raise(signal);
        });
        app.Run();
        std::exit(0);
      },
      ::testing::KilledBySignal(signal), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SignalCase{"SigInt", SIGINT},
                                           SignalCase{"SigTerm", SIGTERM}),
                         [](const auto& p) { return p.param.name; });

}  // namespace
