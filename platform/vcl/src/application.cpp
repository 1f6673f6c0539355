#include "vcl/application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>

#include "message_loop.h"
#include "termination_signals.h"
#include "win/message.h"
#include "win/monitor.h"
#include "window_owner.h"

TApplication* Application = nullptr;

namespace {

// The toolkit's events are processed while the platform's loop waits. Once
// the application terminates, every loop that waits gets a quit, also after
// a loop of the engine took Terminate's own.
void PumpEvents(void* /*context*/, BOOL mayBlock) {
  QCoreApplication::processEvents(mayBlock ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (Application != nullptr && Application->Terminated()) PostQuitMessage(0);
}

void WakePump(void* context) {
  if (QAbstractEventDispatcher* dispatcher =
          QAbstractEventDispatcher::instance(static_cast<QThread*>(context))) {
    dispatcher->wakeUp();
  }
}

constexpr KorvelMessagePump kPump{&PumpEvents, &WakePump};

RECT ToRect(const QRect& r) { return RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

void SetPlatformMonitors() {
  QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return;
  std::stable_partition(screens.begin(), screens.end(),
                        [](QScreen* s) { return s == QGuiApplication::primaryScreen(); });
  std::vector<RECT> bounds;
  std::vector<RECT> work;
  for (QScreen* screen : screens) {
    bounds.push_back(ToRect(screen->geometry()));
    work.push_back(ToRect(screen->availableGeometry()));
  }
  KorvelSetMonitors(bounds.data(), work.data(), static_cast<int>(bounds.size()));
}

// The standard error box ends the message with a full stop unless it ends
// in a punctuation mark already.
std::string BoxText(const std::string& message) {
  if (!message.empty() && message.back() > '.') return message + ".";
  return message;
}

}  // namespace

TApplication::TApplication() : TComponent(nullptr) { Application = this; }

TApplication::~TApplication() {
  if (fTerminated) DiscardQuit();
  while (!fForms.empty()) fForms.pop_back();
  if (fPumpInstalled) KorvelSetMessagePump(nullptr, nullptr);
  Application = nullptr;
}

void TApplication::Initialize(int& argc, char** argv) {
  if (QCoreApplication::instance() == nullptr) {
    fOwnQApplication = std::make_unique<QApplication>(argc, argv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  fGuiThread = QThread::currentThread();
  KorvelSetMessagePump(&kPump, fGuiThread);
  fPumpInstalled = true;
  SetPlatformMonitors();
  if (fTitle.empty()) fTitle = QCoreApplication::applicationName().toStdString();
}

TForm* TApplication::ActiveForm() const {
  const HWND active = GetActiveWindow();
  if (active == nullptr) return nullptr;
  const auto found = std::find_if(fLiveForms.begin(), fLiveForms.end(),
                                  [active](TForm* f) { return f->Handle() == active; });
  return found != fLiveForms.end() ? *found : nullptr;
}

void TApplication::Run() {
  const vcl::TerminationSignals closeOnSignal([this] {
    if (fMainForm != nullptr) {
      fMainForm->Close();
    } else {
      Terminate();
    }
  });
  if (fMainForm != nullptr) fMainForm->Show();
  MSG msg{};
  while (!fTerminated && GetMessageA(&msg, nullptr, 0, 0) > 0) vcl::DispatchOne(msg);
  fTerminated = true;
  DiscardQuit();
}

// The quit of Terminate, unless a loop of the engine took it, must not reach
// a later loop of this thread.
void TApplication::DiscardQuit() {
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

void TApplication::Terminate() {
  fTerminated = true;
  PostQuitMessage(0);
}

void TApplication::ProcessMessages() { KorvelProcessPendingMessages(); }

void TApplication::HandleException(TComponent* sender, const std::exception& e) {
  if (!fOnException) {
    ShowException(e);
    return;
  }
  try {
    fOnException(sender, e);
  } catch (const std::exception& failure) {
    ShowException(failure);
  }
}

// Modal over the whole application, and run in the platform's loop so that
// posted messages keep arriving while it is open.
void TApplication::ShowException(const std::exception& e) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(fTitle),
                  QString::fromStdString(BoxText(e.what())), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  vcl::KeepAbove(box, vcl::OpenerOf(box));
  bool closed = false;
  QObject::connect(&box, &QMessageBox::finished, &box, [&closed] {
    closed = true;
    vcl::WakeMessageLoop();
  });
  box.show();
  vcl::RunMessageLoopUntil([&closed] { return closed; });
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  if (fMainForm == nullptr) fMainForm = form.get();
  fForms.push_back(std::move(form));
}

void TApplication::RemoveLiveForm(TForm& form) {
  std::erase(fLiveForms, &form);
  if (fMainForm == &form) fMainForm = nullptr;
}
