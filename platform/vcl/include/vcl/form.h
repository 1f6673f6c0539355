// Forms: top-level windows, shown normally or modally.
#pragma once

#include <string>

#include "rtl/exceptions.h"
#include "vcl/control.h"

// A call that the state of a form does not allow.
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  std::string Caption() const { return fCaption; }
  void SetCaption(const std::string& caption);

  void Show();
  void Hide();
  // A modal form gets the Cancel result; the main form ends the application;
  // any other form is hidden.
  void Close();
  // Shows the form and runs the platform's message loop until a modal result
  // is set, with the other top-level windows of the thread disabled.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return fModalResult; }
  void SetModalResult(TModalResult result);
  bool Modal() const { return fModal; }
  bool Active() const;

 protected:
  DWORD WindowStyle() const override { return WS_OVERLAPPEDWINDOW; }
  HWND WindowParent() const override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void WindowShown() override { FitToWorkArea(); }

 private:
  void FitToWorkArea();

  std::string fCaption;
  TModalResult fModalResult = mrNone;
  bool fModal = false;
};
