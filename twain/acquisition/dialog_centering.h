// Centring the source's dialog: a CBT hook on the calling thread that moves
// the first popup or dialog window activated after it is installed.
#pragma once

#include "win/types.h"

namespace korvel::engine {

// Installs the hook; target is the window to centre over, or null for the
// screen that shows the active window. Replaces a hook still installed.
void InstallCenteringHook(HWND target);
// Removes the hook if it is still installed (it removes itself once used).
void RemoveCenteringHook();
bool CenteringHookInstalled();

// Top left corner of a w x h window centred over r (edges inclusive).
POINT CenteredPosition(int w, int h, const RECT& r);

}  // namespace korvel::engine
