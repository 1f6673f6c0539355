// A Qt dialog that is a platform window too: a window of the caller's class,
// owned by a platform window. Enabling, showing, moving and activating that
// window act on the dialog, and what the user or the toolkit does to the
// dialog is reported back. The dialog's Qt parent is the widget window up the
// owner's chain (else the toolkit's active window), so it shows above it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "win/window.h"

namespace korvel::qtwin {

class DialogWindow {
 public:
  // The class stays registered while a dialog of it exists, so its procedure
  // never outlives the library that holds it. WM_CLOSE closes the dialog as
  // the button of its title bar does (it rejects).
  DialogWindow(const std::string& className, DWORD style, HWND owner);
  ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Null only when the Qt parent took it along.
  QDialog* Dialog() const { return fDialog; }
  // Null once the platform destroyed the window (with its owner).
  HWND Handle() const { return fHandle; }

  // Titles the window, sizes it to the dialog and centres it over the Qt
  // parent (or the screen), then shows it. Showing activates it through
  // SetActiveWindow, so a CBT hook hears of it and may move it first.
  void Show(const std::string& title);

 private:
  struct Backend;
  class Reporter;
  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  std::string fClassName;
  QPointer<QDialog> fDialog;
  std::unique_ptr<Reporter> fReporter;
  HWND fHandle = nullptr;
};

}  // namespace korvel::qtwin
