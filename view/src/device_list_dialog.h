// The device-list dialog: every acquisition source with a glyph of its
// device kind, OK once one is chosen, Cancel.
#pragma once

#include <string>

#include "acquire/device_list.h"
#include "win/types.h"

namespace kvview {

// True on OK (or a double click) with the chosen entry's raw device string.
bool RunDeviceListDialog(const TKVDeviceList& list, HWND owner, std::string& chosen);

}  // namespace kvview
