#include "gui_session.h"

#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>

#include "korvel/errors.h"
#include "vcl/application.h"

namespace korvel::sdk {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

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

bool DisplaySet() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

bool GuiApplicationRunning() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

GuiSession::GuiSession(bool wanted) {
  if (!wanted || !DisplaySet() || QCoreApplication::instance() != nullptr) return;
  if (!OnMainThread()) {
    throw DeviceError("the source's dialog can only be shown from the program's main thread");
  }
  fArgv[0] = program_invocation_name;
  const KeptLocale locale;
  fApplication = std::make_unique<TApplication>();
  fApplication->Initialize(fArgc, fArgv);
}

GuiSession::~GuiSession() = default;

}  // namespace korvel::sdk
