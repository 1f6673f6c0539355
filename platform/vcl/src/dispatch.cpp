#include "vcl/dispatch.h"

#include <QtGlobal>

#include "rtl/exceptions.h"
#include "vcl/application.h"

namespace vcl {

namespace {

void Report(TComponent* sender, const std::exception& e) noexcept {
  try {
    if (Application != nullptr) {
      Application->HandleException(sender, e);
      return;
    }
  } catch (...) {
    // The error box itself failed; nothing is left to show it with.
  }
  qWarning("%s", e.what());
}

}  // namespace

void DispatchEvent(TComponent* sender, const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& e) {
    Report(sender, e);
  } catch (...) {
    Report(sender, Exception("Unknown exception"));
  }
}

}  // namespace vcl
