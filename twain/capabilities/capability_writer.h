// Sends the request of the operation's parameters object to the open source
// and settles the transfer mechanism.
#pragma once

#include "twain/connection/grec.h"

// Needs the source open and not enabled; lowers g.TransferMode to tmNative
// where the source cannot do better and sets g.BWToInvert. Always true.
bool KVTW_SetCapabilities(TGrec& g);
