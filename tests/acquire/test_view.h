// The view's side of the I/O component for tests: an image with its
// parameters, a window of its own thread that runs posted calls, and a
// record of what the component asked of it and on which thread.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acquire/attached_view.h"
#include "rtl/component.h"
#include "win/message.h"
#include "win/window.h"

namespace korvel::test {

class TestView : public TComponent, public TKVAttachedView {
 public:
  TestView() : TComponent(nullptr), fThread(std::this_thread::get_id()) {
    static const ATOM atom = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &TestView::WndProc;
      wc.lpszClassName = "KorvelTestView";
      return RegisterClassA(&wc);
    }();
    (void)atom;
    fWindow = CreateWindowExA(0, "KorvelTestView", "view", WS_OVERLAPPED, 0, 0, 200, 200, nullptr,
                              nullptr, nullptr, nullptr);
    SetWindowLongPtrA(fWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~TestView() override { DestroyWindow(fWindow); }

  bool IsWindowedControl() const override { return true; }
  bool HandleAllocated() const override { return fWindow != nullptr; }
  HWND Handle() const override { return fWindow; }

  TKVBitmap& Bitmap() override { return fBitmap; }
  TIOParams& IOParams() override { return fParams; }
  void Update() override { Record("update"); }
  void IONotify(TKVIONotice notice) override {
    Record(notice == kvioAcquireStart ? "start" : "end");
  }
  void PostToView(std::function<void()> call) override {
    {
      std::lock_guard lock(fMutex);
      fPosted.push_back(std::move(call));
    }
    PostMessageA(fWindow, kRunPosted, 0, 0);
  }
  bool ShowDeviceListDialog(const TKVDeviceList& list, std::string& chosen) override {
    Record("dialog");
    shownItems.clear();
    for (int32_t i = 0; i < list.Items.Count(); ++i) shownItems.push_back(list.Items.Strings(i));
    shownSelected = list.Selected;
    shownHue = list.GlyphHue;
    if (choice < 0) return false;
    chosen = list.Items.Strings(choice);
    return true;
  }

  // Everything asked of the view so far; a call from another thread than
  // the view's is marked "(foreign thread)".
  std::vector<std::string> Events() {
    std::lock_guard lock(fMutex);
    return fEvents;
  }
  void Record(const std::string& event) {
    std::lock_guard lock(fMutex);
    fEvents.push_back(std::this_thread::get_id() == fThread ? event : event + " (foreign thread)");
  }

  // Runs the thread's messages until done() holds; false on time-out.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      MSG msg;
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      } else {
        Sleep(1);
      }
    }
    return true;
  }

  // What the device-list dialog was given, and the entry it picks (-1: Cancel).
  std::vector<std::string> shownItems;
  int32_t shownSelected = -2;
  int32_t shownHue = 0;
  int32_t choice = -1;

 private:
  static constexpr UINT kRunPosted = WM_APP + 1;

  static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kRunPosted) return DefWindowProcA(hwnd, msg, wParam, lParam);
    auto* view = reinterpret_cast<TestView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    view->RunPosted();
    return 0;
  }
  void RunPosted() {
    std::function<void()> call;
    {
      std::lock_guard lock(fMutex);
      if (fPosted.empty()) return;
      call = std::move(fPosted.front());
      fPosted.pop_front();
    }
    call();
  }

  std::thread::id fThread;
  HWND fWindow = nullptr;
  TKVBitmap fBitmap;
  TIOParams fParams;
  std::mutex fMutex;
  std::deque<std::function<void()>> fPosted;
  std::vector<std::string> fEvents;
};

}  // namespace korvel::test
