// Runs a dialog window modally in the platform's message loop, so that the
// platform's messages keep being dispatched while it is open.
#pragma once

#include <string>

#include "qtwin/dialog_window.h"

namespace korvel::qtwin {

// Shows the dialog and loops until the user answers or the dialog goes with
// its Qt parent; the window that was active comes back. True when accepted.
bool RunModal(DialogWindow& window, const std::string& title);

}  // namespace korvel::qtwin
