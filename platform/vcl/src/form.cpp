#include "vcl/form.h"

#include "message_loop.h"
#include "task_windows.h"
#include "vcl/application.h"

namespace {

// With the main form on the task bar the other forms belong to it.
TForm* TaskBarOwner() {
  if (Application == nullptr || !Application->MainFormOnTaskBar()) return nullptr;
  return Application->MainForm();
}

}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner, std::make_unique<QWidget>(), "TForm") {
  SetVisible(false);
  // The main form owns the others through their platform windows only: a Qt
  // parent would take a modal form's widgets down with the disabled main form.
  CreateHandle();
  if (Application != nullptr) Application->AddLiveForm(*this);
}

TForm::~TForm() {
  if (Application != nullptr) Application->RemoveLiveForm(*this);
}

HWND TForm::WindowParent() const {
  TForm* main = TaskBarOwner();
  return main != nullptr && main != this ? main->Handle() : nullptr;
}

void TForm::SetCaption(const std::string& caption) {
  fCaption = caption;
  if (Widget()) Widget()->setWindowTitle(QString::fromStdString(caption));
  SetWindowText(caption);
}

// Showing a top-level window activates it, so that a CBT hook hears of it
// before it becomes active.
void TForm::Show() { SetVisible(true); }

void TForm::Hide() { SetVisible(false); }

void TForm::Close() {
  if (fModal) {
    SetModalResult(mrCancel);
    return;
  }
  Hide();
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

TModalResult TForm::ShowModal() {
  if (Visible() || !Enabled() || fModal) {
    throw EInvalidOperation("Cannot make a visible window modal");
  }
  const HWND activeBefore = GetActiveWindow();
  {
    vcl::TaskWindowsDisabled disabled(Handle());
    struct ModalState {
      TForm& form;
      ~ModalState() {
        form.fModal = false;
        form.Hide();
      }
    } state{*this};
    fModal = true;
    fModalResult = mrNone;
    Show();
    if (!vcl::RunMessageLoopUntil([this] { return fModalResult != mrNone; })) {
      fModalResult = mrCancel;
    }
  }
  if (activeBefore != nullptr && IsWindow(activeBefore)) SetActiveWindow(activeBefore);
  return fModalResult;
}

void TForm::SetModalResult(TModalResult result) {
  fModalResult = result;
  if (fModal && result != mrNone) vcl::WakeMessageLoop();
}

bool TForm::Active() const { return HandleAllocated() && GetActiveWindow() == Handle(); }

LRESULT TForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    Close();
    return 0;
  }
  return TWinControl::WndProc(msg, wParam, lParam);
}
