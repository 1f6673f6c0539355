// The source's dialog on a running GUI: the device's name as its title, a
// form of the settings a user chooses (each with the editor its choices call
// for: a list, a number in its range, a check box; the frame's edges and the
// custom text), Scan (OK in settings-only mode) and Cancel, and a progress
// bar while the transfers run. It is modeless: the application's loop, or the engine's,
// keeps running, and each press goes to the source as the answer.
#pragma once

#include <memory>

#include "sources/virtual/source_dialog.h"
#include "win/types.h"

namespace vscan {

// parent: the window given at enabling, the owner of the dialog's window.
// Null when no GUI application runs (and always in the Windows build, which
// has no Qt).
std::unique_ptr<SourceDialog> MakeScanDialog(HWND parent);

}  // namespace vscan
