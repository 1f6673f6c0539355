#include "gui_session.h"

#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <clocale>
#include <string>

#include "display_check.h"
#include "korvel/errors.h"
#include "vcl/application.h"

namespace korvel::sdk {
namespace {

bool OnMainThread() { return gettid() == getpid(); }

// The toolkit takes the user's locale for the whole process; the caller's
// stays, so that numbers in the files written keep their full stop.
class KeptLocale {
 public:
  KeptLocale() : fLocale(std::setlocale(LC_ALL, nullptr)) {}
  ~KeptLocale() { std::setlocale(LC_ALL, fLocale.c_str()); }
  KeptLocale(const KeptLocale&) = delete;
  KeptLocale& operator=(const KeptLocale&) = delete;

 private:
  std::string fLocale;
};

}  // namespace

bool GuiApplicationRunning() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

GuiSession::GuiSession(bool wanted) {
  if (!wanted || !DisplaySet() || QCoreApplication::instance() != nullptr) return;
  if (!OnMainThread()) {
    throw DeviceError("the source's dialog can only be shown from the program's main thread");
  }
  if (!DisplayOpens())
    throw DeviceError("cannot open " + DisplaysNamed() + " for the source's dialog");
  fArgv[0] = program_invocation_name;
  const KeptLocale locale;
  fApplication = std::make_unique<TApplication>();
  fApplication->Initialize(fArgc, fArgv);
}

GuiSession::~GuiSession() = default;

}  // namespace korvel::sdk
