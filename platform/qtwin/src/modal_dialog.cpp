#include "qtwin/modal_dialog.h"

#include "win/message.h"
#include "win/window.h"

namespace korvel::qtwin {
namespace {

// WM_QUIT ends the loop too and is posted again for the loop around it.
void RunUntilFinished(const bool& finished) {
  MSG msg{};
  while (!finished) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (got < 0) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

bool RunModal(DialogWindow& window, const std::string& title) {
  QDialog& dialog = *window.Dialog();
  dialog.setWindowModality(dialog.parentWidget() != nullptr ? Qt::WindowModal
                                                            : Qt::ApplicationModal);
  // The receiver goes first, and with it the connections to this frame.
  bool finished = false;
  QObject receiver;
  const auto finish = [&finished] {
    finished = true;
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
  };
  QObject::connect(&dialog, &QDialog::finished, &receiver, finish);
  QObject::connect(&dialog, &QObject::destroyed, &receiver, finish);
  const HWND activeBefore = GetActiveWindow();
  window.Show(title);
  RunUntilFinished(finished);
  if (activeBefore != nullptr && IsWindow(activeBefore)) SetActiveWindow(activeBefore);
  return window.Dialog() != nullptr && dialog.result() == QDialog::Accepted;
}

}  // namespace korvel::qtwin
