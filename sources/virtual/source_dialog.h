// The source's own dialog, seen from the protocol: it opens at enabling and
// reports what the user presses. With a GUI application running it is a Qt
// dialog; without one the profile says what the user does.
#pragma once

#include <functional>
#include <memory>

#include "sources/kit/device.h"
#include "sources/virtual/device/profile.h"
#include "sources/virtual/user_settings.h"
#include "win/types.h"

namespace vscan {

class SourceDialog : public korvel::source::Dialog {
 public:
  using Answer = std::function<void(DialogAction)>;

  // Shows the dialog over `settings`, which outlive it; `answer` is called,
  // now or later, for each button the user presses (Scan, OK in
  // settings-only mode, Cancel).
  virtual void Open(const DeviceProfile& profile, UserSettings& settings, bool settingsOnly,
                    Answer answer) = 0;
};

using SourceDialogFactory = std::function<std::unique_ptr<SourceDialog>()>;

// Installs the dialog of a GUI (empty: back to the profile's user).
void SetSourceDialogFactory(SourceDialogFactory factory);
// parent: the window given at enabling.
std::unique_ptr<SourceDialog> MakeSourceDialog(HWND parent);

}  // namespace vscan
