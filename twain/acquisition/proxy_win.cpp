/*
 * Ties the life of a modeless acquisition to a hidden window. The object is stored in the window's
 * user data, through which the window procedure finds it and passes messages on to
 * KVTW_MessageHook. Object and record point at each other: destroying the object shuts TWAIN down
 * and frees the record, so FreeProxyWin ends both.
 */
#include "twain/acquisition/proxy_win.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <utility>

#include "twain/acquisition/message_hook.h"
#include "twain/acquisition/modeless_acquire.h"
#include "twain/connection/trace_log.h"
#include "win/module.h"
#include "win/window.h"

namespace {

constexpr const char* kClassName = "TKVProxyWin";

LRESULT ProxyWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TKVProxyWin*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Messages sent during CreateWindowExA arrive before the user data is set, and those of
  // DestroyWindow after it is cleared.
  if (self == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return self->WndProc(msg, wParam, lParam);
}

void RegisterProxyClass() {
  // The static initialiser runs once per process, so later windows reuse the class.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ProxyWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
}

std::string MessageText(UINT msg, const TGrec* grec) {
  char text[96];
  const auto address = static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(grec));
  if (grec != nullptr) {
    std::snprintf(text, sizeof text, "Msg=%.4x grec=%.4jx state=%d", msg, address,
                  static_cast<int>(grec->nState));
  } else {
    std::snprintf(text, sizeof text, "Msg=%.4x grec=%.4jx grec no assigned!", msg, address);
  }
  return text;
}

}  // namespace

TKVProxyWin::TKVProxyWin(PGrec xgrec) : grec(xgrec) {
  RegisterProxyClass();
  handle = CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TKVProxyWin::~TKVProxyWin() {
  // The source is shut down while its parent window still exists. Clearing the user data next
  // keeps the messages of DestroyWindow away from the dying object.
  _KVTWAINAcquireClose(grec);
  SetWindowLongPtrA(handle, GWLP_USERDATA, 0);
  DestroyWindow(handle);
}

LRESULT TKVProxyWin::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam) {
  KVTW_Log("TKVProxyWin.WWndProc", MessageText(Msg, grec));
  // The hook may end the acquisition and destroy this object.
  const HWND window = handle;
  if (grec != nullptr && grec->nState >= 5) {
    MSG message{};
    message.hwnd = window;
    message.message = Msg;
    message.wParam = wParam;
    message.lParam = lParam;
    if (KVTW_MessageHook(*grec, &message)) return 0;
  }
  return DefWindowProcA(window, Msg, wParam, lParam);
}

void FreeProxyWin(TGrec& grec) {
  // The field is emptied first because the destructor frees the record holding it; a close request
  // arriving during the shut-down then finds no window and does nothing.
  std::unique_ptr<TKVProxyWin> window(std::exchange(grec.ProxyWin, nullptr));
}
