// Reads every capability the parameters object mirrors from its selected
// source, optionally sending the current request first.
#pragma once

#include "twain/connection/grec.h"
#include "twain/parameters/source_caps.h"
#include "win/types.h"

// True when the source could be opened and the reading ran.
bool KVTW_ReadCapabilities(TKVTwainParams& params, TKVTWSourceCaps& caps, bool sendFirst,
                           HWND callingWnd, PKVTwainShared twainShared);
