// Enabling the open source: state 4 to 5, with or without its dialog.
#pragma once

#include "twain/connection/grec.h"
#include "win/types.h"

// True when state 5 is reached. The application's other top-level windows
// are disabled and kept in WindowList until the source is disabled.
bool KVTW_EnableSource(TGrec& grec, HWND parent);
