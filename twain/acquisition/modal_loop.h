// The private message loop of a modal acquisition.
#pragma once

#include "twain/connection/grec.h"

// Offers every message of the thread to the source until the source is
// disabled, an image has been transferred, the loop is told to end, WM_QUIT
// arrives (it is not posted again) or the loop time-out has expired.
void KVTW_ModalEventLoop(TGrec& grec);
