// Forms and controls are windows of the platform: the engine's window
// functions act on the widgets, and the widgets report back.
#include <QTest>

#include "vcl/stdctrls.h"
#include "vcl_fixture.h"
#include "win/hook.h"

namespace {

// Changes a form or control from one side and checks the other: calls on window handles must show
// in the Qt widgets and the component properties, and changes to a widget must show through its
// handle. The fixture builds a form with a button but leaves it hidden, because some tests examine
// the showing itself. The handles exist before that, so they can be used straight away.
class PlatformWindowTest : public VclTest {
 protected:
  PlatformWindowTest() {
    form.SetCaption("Scan preview");
    form.SetClientWidth(300);
    form.SetClientHeight(200);
    button.SetParent(&form);
    button.SetBounds(10, 10, 80, 25);
  }

  TForm form{nullptr};
  TButton button{nullptr};
};

TEST_F(PlatformWindowTest, EveryControlIsAWindowOfItsClassUnderItsParent) {
  ASSERT_TRUE(form.HandleAllocated());
  ASSERT_TRUE(button.HandleAllocated());
  char name[32] = {};
  GetClassNameA(form.Handle(), name, sizeof name);
  EXPECT_STREQ(name, "TForm");
  GetClassNameA(button.Handle(), name, sizeof name);
  EXPECT_STREQ(name, "TButton");
  EXPECT_EQ(GetParent(button.Handle()), form.Handle());
  char title[32] = {};
  GetWindowTextA(form.Handle(), title, sizeof title);
  EXPECT_STREQ(title, "Scan preview");
}

TEST_F(PlatformWindowTest, DisablingTheFormsWindowDisablesItsWidgets) {
  form.Show();
  // EnableWindow returns whether the window was disabled before the call, hence FALSE here and
  // nonzero when it is enabled again.
  EXPECT_EQ(EnableWindow(form.Handle(), FALSE), FALSE);
  EXPECT_FALSE(form.Widget()->isEnabled());
  EXPECT_FALSE(button.Widget()->isEnabled());
  EXPECT_FALSE(form.Enabled());
  // The button's own property stays true; its widget is disabled only through the form, and so
  // comes back with it.
  EXPECT_TRUE(button.Enabled());
  EXPECT_NE(EnableWindow(form.Handle(), TRUE), FALSE);
  EXPECT_TRUE(button.Widget()->isEnabled());
  button.SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(button.Handle()));
  EXPECT_FALSE(button.Widget()->isEnabled());
}

TEST_F(PlatformWindowTest, ShowingAndMovingThroughThePlatformActOnTheWidget) {
  ShowWindow(form.Handle(), SW_SHOW);
  EXPECT_TRUE(form.Widget()->isVisible());
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(GetActiveWindow(), form.Handle());
  // SWP_NOSIZE makes the two zeros for the size meaningless, so the client area must still be 300
  // x 200 afterwards.
  SetWindowPos(form.Handle(), nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(form.Left(), 40);
  EXPECT_EQ(form.Top(), 30);
  EXPECT_EQ(form.ClientWidth(), 300);
  EXPECT_EQ(form.ClientHeight(), 200);
  ShowWindow(button.Handle(), SW_HIDE);
  EXPECT_FALSE(button.Widget()->isVisible());
  EXPECT_FALSE(button.Visible());
  ShowWindow(form.Handle(), SW_HIDE);
  EXPECT_FALSE(form.Widget()->isVisible());
}

TEST_F(PlatformWindowTest, MovingTheWidgetIsReportedToThePlatform) {
  form.Show();
  form.Widget()->move(70, 80);
  RECT r{};
  GetWindowRect(form.Handle(), &r);
  EXPECT_EQ(r.left, 70);
  EXPECT_EQ(r.top, 80);
  // A move must not be reported with a changed size.
  EXPECT_EQ(r.right - r.left, form.Width());
}

// What a dialog-centring hook sees and does when a form is shown.
struct HookLog {
  // A hook procedure is a plain function without a pointer to the test, so its state is static. It
  // outlives the test, which therefore resets it before setting the hook.
  static inline HHOOK hook = nullptr;
  static inline std::vector<HWND> activated;
  static inline HWND moveTo = nullptr;

  static LRESULT Proc(int code, WPARAM wParam, LPARAM lParam) {
    // For HCBT_ACTIVATE wParam is the window about to be activated, and lParam points to the
    // details of the activation.
    if (code == HCBT_ACTIVATE && lParam != 0) {
      const auto window = reinterpret_cast<HWND>(wParam);
      activated.push_back(window);
      if (window == moveTo) {
        SetWindowPos(window, nullptr, 123, 45, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    // A nonzero result would prevent the activation, so the answer is left to the next hook.
    return CallNextHookEx(hook, code, wParam, lParam);
  }
};

TEST_F(PlatformWindowTest, ACbtHookSeesTheActivationOfAFormBeingShownAndMayMoveIt) {
  HookLog::activated.clear();
  HookLog::moveTo = form.Handle();
  HookLog::hook = SetWindowsHookExA(WH_CBT, &HookLog::Proc, nullptr, GetCurrentThreadId());
  ASSERT_NE(HookLog::hook, nullptr);
  form.Show();
  UnhookWindowsHookEx(HookLog::hook);
  // Exactly one entry: showing activates the form once, and moving it from inside the hook does
  // not activate it again.
  EXPECT_EQ(HookLog::activated, std::vector<HWND>{form.Handle()});
  EXPECT_EQ(form.Left(), 123);
  EXPECT_EQ(form.Top(), 45);
  EXPECT_TRUE(form.Active());
  EXPECT_EQ(app.ActiveForm(), &form);
}

TEST_F(PlatformWindowTest, TheFocusGivenThroughThePlatformIsTheWidgetsAndTheToolkitsIsReported) {
  TEdit edit(nullptr);
  edit.SetParent(&form);
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
  button.Widget()->setFocus();
  EXPECT_EQ(GetFocus(), button.Handle());
  // SetFocus returns the window that had the focus before, here the button focused through Qt.
  EXPECT_EQ(SetFocus(edit.Handle()), button.Handle());
  EXPECT_TRUE(edit.Widget()->hasFocus());
  EXPECT_EQ(GetFocus(), edit.Handle());
}

TEST_F(PlatformWindowTest, AWindowDestroyedByThePlatformLeavesTheControlWithoutHandle) {
  // Kept in a local, because the button has no handle left to ask for once its window is
  // destroyed.
  const HWND handle = button.Handle();
  DestroyWindow(handle);
  EXPECT_FALSE(button.HandleAllocated());
  EXPECT_FALSE(IsWindow(handle));
}

}  // namespace
