// The application object: the GUI toolkit, the main form, the message loop
// and the standard error box.
#pragma once

#include <QThread>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/component.h"
#include "vcl/form.h"

class QApplication;

using TExceptionEvent = std::function<void(TComponent* Sender, const std::exception& E)>;

class TApplication : public TComponent {
 public:
  // One per process; reachable as Application while it exists.
  TApplication();
  ~TApplication() override;

  // Creates the toolkit's application unless one exists, runs the toolkit's
  // events inside the platform's message loop and gives the platform the
  // monitors. argc and argv must outlive this object.
  void Initialize(int& argc, char** argv);

  bool MainFormOnTaskBar() const { return fMainFormOnTaskBar; }
  void SetMainFormOnTaskBar(bool v) { fMainFormOnTaskBar = v; }
  std::string Title() const { return fTitle; }
  void SetTitle(const std::string& title) { fTitle = title; }

  // Creates a form owned by the application; the first becomes the main form.
  template <class TFormClass>
  TFormClass& CreateForm() {
    auto form = std::make_unique<TFormClass>(this);
    TFormClass& created = *form;
    AdoptForm(std::move(form));
    return created;
  }
  TForm* MainForm() const { return fMainForm; }
  // The form whose window is the thread's active window, or none.
  TForm* ActiveForm() const;

  // Shows the main form and runs the platform's message loop until it quits.
  // Meanwhile SIGINT and SIGTERM close the main form; a second one ends the
  // process at once.
  void Run();
  // Asks every message loop of the application to end, the innermost first.
  // A loop of the engine may take the quit message for itself (ending its
  // scan); the application's loops still end on their next turn.
  void Terminate();
  bool Terminated() const { return fTerminated; }
  // The toolkit's pending events and the queued messages, once.
  void ProcessMessages();

  TExceptionEvent OnException() const { return fOnException; }
  void SetOnException(TExceptionEvent handler) { fOnException = std::move(handler); }
  // The handler of OnException, or else the standard error box.
  void HandleException(TComponent* sender, const std::exception& e);
  void ShowException(const std::exception& e);

 private:
  friend class TForm;

  static void DiscardQuit();
  void AdoptForm(std::unique_ptr<TForm> form);
  void AddLiveForm(TForm& form) { fLiveForms.push_back(&form); }
  void RemoveLiveForm(TForm& form);

  std::unique_ptr<QApplication> fOwnQApplication;
  QThread* fGuiThread = nullptr;
  bool fPumpInstalled = false;
  bool fMainFormOnTaskBar = false;
  bool fTerminated = false;
  std::string fTitle;
  TExceptionEvent fOnException;
  TForm* fMainForm = nullptr;
  std::vector<TForm*> fLiveForms;
  // Last member: the forms go before the toolkit.
  std::vector<std::unique_ptr<TForm>> fForms;
};

extern TApplication* Application;
