// Forms shown modally and normally, the main form and the message loop.
#include <QTest>

#include "vcl/stdctrls.h"
#include "vcl_fixture.h"
#include "win/message.h"

namespace {

// Drives forms through modal and normal showing and checks how each loop ends and what state it
// leaves. ShowModal and Run block, so the tests queue their actions with Later beforehand; those
// run inside the loop, note what they see in locals, and the checks follow once the call returns.
// Where ShowModal is expected to wait, a fallback after 5000 ms sets kHung, a result no test
// expects, so a loop that does not end by itself fails the comparison instead of blocking the run.
constexpr TModalResult kHung = 99;

class ModalTest : public VclTest {
 protected:
  ModalTest() {
    ok.SetParent(&dialog);
    ok.SetBounds(10, 10, 75, 25);
    ok.SetOnClick([this](TComponent*) { dialog.SetModalResult(mrOk); });
    // A modal loop that is not ended by the test ends here and fails it.
    Later([this] { dialog.SetModalResult(kHung); }, 5000);
  }

  // Declared before ok, so ok is destroyed first, while its parent still exists.
  TForm dialog{nullptr};
  TButton ok{nullptr};
};

struct CloseCase {
  const char* name;
  // Takes the form and button as arguments because the cases are built before any fixture object
  // exists to capture.
  std::function<void(TForm&, TButton&)> close;
  TModalResult expected;
};

class ModalCloseTest : public ModalTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ModalCloseTest, GivesTheResultOfTheWayItWasClosed) {
  Later([this] { GetParam().close(dialog, ok); });
  EXPECT_EQ(dialog.ShowModal(), GetParam().expected);
  EXPECT_FALSE(dialog.Visible());
  EXPECT_FALSE(dialog.Widget()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ModalCloseTest,
    ::testing::Values(
        CloseCase{"WindowFrame", [](TForm& f, TButton&) { f.Widget()->close(); }, mrCancel},
        CloseCase{"WmClose", [](TForm& f, TButton&) { SendMessageA(f.Handle(), WM_CLOSE, 0, 0); },
                  mrCancel},
        CloseCase{"CloseMethod", [](TForm& f, TButton&) { f.Close(); }, mrCancel},
        CloseCase{"ButtonSettingOk",
                  [](TForm&, TButton& b) { QTest::mouseClick(b.Widget(), Qt::LeftButton); }, mrOk}),
    [](const auto& p) { return p.param.name; });

TEST_F(ModalTest, DisablesTheOtherFormsWhileItRunsAndRestoresTheActiveOne) {
  TForm main(nullptr);
  main.Show();
  ASSERT_EQ(GetActiveWindow(), main.Handle());
  // Each flag starts at the opposite of what is expected, so an action that never ran fails the
  // test too.
  bool mainEnabledInside = true;
  bool dialogEnabledInside = false;
  bool dialogActiveInside = false;
  Later([&] {
    // The "or" makes the flag true if either the window or the Qt widget is still enabled; the
    // later EXPECT_FALSE therefore demands that both are disabled.
    mainEnabledInside = IsWindowEnabled(main.Handle()) != FALSE || main.Widget()->isEnabled();
    dialogEnabledInside = dialog.Widget()->isEnabled();
    dialogActiveInside = dialog.Active();
    dialog.Close();
  });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_FALSE(mainEnabledInside);
  EXPECT_TRUE(dialogEnabledInside);
  EXPECT_TRUE(dialogActiveInside);
  EXPECT_TRUE(main.Widget()->isEnabled());
  EXPECT_TRUE(main.Enabled());
  EXPECT_EQ(GetActiveWindow(), main.Handle());
}

TEST_F(VclTest, AModalFormTakesClicksWhileTheMainFormOnTheTaskBarIsDisabled) {
  app.SetMainFormOnTaskBar(true);
  TForm& main = app.CreateForm<TForm>();
  main.Show();
  // Made after the task bar setting and the main form, whereas ModalTest's dialog already exists
  // when a test body starts. The test thus needs its own button and its own fallback.
  TForm dialog(nullptr);
  TButton ok(nullptr);
  ok.SetParent(&dialog);
  ok.SetBounds(10, 10, 75, 25);
  ok.SetOnClick([&](TComponent*) { dialog.SetModalResult(mrOk); });
  Later([&] { QTest::mouseClick(ok.Widget(), Qt::LeftButton); });
  Later([&] { dialog.SetModalResult(kHung); }, 5000);
  EXPECT_EQ(dialog.ShowModal(), mrOk);
}

// As a scan made before the form is shown leaves it: given the focus while
// hidden, it was the active window itself when it opened.
TEST_F(VclTest, AModalFormFocusedWhileHiddenGivesTheActivationToItsOwner) {
  app.SetMainFormOnTaskBar(true);
  TForm& main = app.CreateForm<TForm>();
  main.Show();
  TForm dialog(nullptr);
  SetFocus(dialog.Handle());
  ASSERT_EQ(GetActiveWindow(), dialog.Handle());
  Later([&] { dialog.Close(); });
  Later([&] { dialog.SetModalResult(kHung); }, 5000);
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(GetActiveWindow(), main.Handle());
  EXPECT_TRUE(main.Enabled());
}

TEST_F(ModalTest, RunsPostedMessagesOfThePlatformWhileItWaits) {
  // The engine's windows get their messages through the modal loop.
  static TForm* target = nullptr;
  target = &dialog;
  WNDCLASSA wc{};
  wc.lpszClassName = "VclTestReceiver";
  // A window procedure is a plain function pointer, so this lambda cannot capture; it reaches the
  // dialog through the static target, which must be set before a message arrives.
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_USER) target->SetModalResult(static_cast<TModalResult>(wParam));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  };
  RegisterClassA(&wc);
  const HWND receiver = CreateWindowExA(0, "VclTestReceiver", "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, nullptr, nullptr);
  // The 7 travels as wParam to the window procedure, becomes the modal result there and comes back
  // from ShowModal, which proves that the modal loop dispatched the message.
  Later([receiver] { PostMessageA(receiver, WM_USER, 7, 0); });
  EXPECT_EQ(dialog.ShowModal(), 7);
  DestroyWindow(receiver);
}

TEST_F(ModalTest, AVisibleFormCannotBeMadeModal) {
  dialog.Show();
  EXPECT_THROW(dialog.ShowModal(), EInvalidOperation);
}

TEST_F(ModalTest, AQuitEndsTheModalLoopWithCancelAndReachesTheOuterLoop) {
  Later([] { PostQuitMessage(3); });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  MSG msg{};
  // The quit must still be queued after ShowModal has returned, or an outer loop would never learn
  // of it. PM_REMOVE also takes it off the queue, so it does not linger after the test.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(VclTest, ClosingTheMainFormEndsRun) {
  TForm& main = app.CreateForm<TForm>();
  // A second form must not displace the first one as the main form.
  app.CreateForm<TForm>();
  EXPECT_EQ(app.MainForm(), &main);
  bool shownInLoop = false;
  Later([&] {
    // The test never calls Show itself, so this holds only if the main form was shown on the way
    // into the loop.
    shownInLoop = main.Widget()->isVisible() && app.ActiveForm() == &main;
    main.Widget()->close();
  });
  bool hung = false;
  Later(
      [&] {
        // Terminated() is true after this way out as well; only hung tells it from an end brought
        // about by closing the form.
        hung = true;
        app.Terminate();
      },
      5000);
  app.Run();
  EXPECT_FALSE(hung);
  EXPECT_TRUE(shownInLoop);
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(main.Visible());
}

TEST_F(VclTest, ClosingAnotherFormOnlyHidesIt) {
  TForm& main = app.CreateForm<TForm>();
  TForm& other = app.CreateForm<TForm>();
  main.Show();
  other.Show();
  other.Close();
  EXPECT_FALSE(other.Widget()->isVisible());
  EXPECT_FALSE(IsWindowVisible(other.Handle()));
  MSG msg{};
  // Looks for a quit alone and leaves the queue as it is: hiding a form other than the main one
  // must not end the application.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(VclTest, ProcessMessagesDispatchesWhatIsQueuedOnce) {
  static int received = 0;
  // The static outlives the test, so a repeated run in the same process must start from zero
  // again.
  received = 0;
  WNDCLASSA wc{};
  wc.lpszClassName = "VclTestCounter";
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_USER) {
      ++received;
      // Every message handled queues the next one, so the queue never runs dry. A ProcessMessages
      // that went on until it was empty would not return; one that takes only what was queued at
      // the call counts 1, then 2.
      PostMessageA(hwnd, WM_USER, 0, 0);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  };
  RegisterClassA(&wc);
  const HWND counter = CreateWindowExA(0, "VclTestCounter", "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                       nullptr, nullptr, nullptr);
  PostMessageA(counter, WM_USER, 0, 0);
  app.ProcessMessages();
  EXPECT_EQ(received, 1);
  app.ProcessMessages();
  EXPECT_EQ(received, 2);
  DestroyWindow(counter);
  MSG msg{};
  // Removes without dispatching, so the window procedure cannot post again and the queue is left
  // empty.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace
