// The source's own dialog, seen from the protocol: it opens at enabling and
// reports what the user presses. With a GUI application running it is a Qt
// dialog over the device's options; without one the user presses Scan (OK
// in settings-only mode) at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sources/kit/device.h"
#include "sources/sane/option_set.h"
#include "win/types.h"

namespace ksane {

enum class DialogAction { scan, ok, cancel };

class SourceDialog : public korvel::source::Dialog {
 public:
  using Answer = std::function<void(DialogAction)>;

  // `options` outlives the dialog; `answer` is called, now or later, for
  // each button the user presses.
  virtual void Open(const std::string& title, OptionSet& options, bool settingsOnly,
                    Answer answer) = 0;
};

// parent: the window given at enabling.
std::unique_ptr<SourceDialog> MakeSourceDialog(HWND parent);
// The Qt dialog of option_dialog.cpp.
std::unique_ptr<SourceDialog> MakeOptionDialog(HWND parent);

}  // namespace ksane
