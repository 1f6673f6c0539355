// What the device-list dialog shows: every source as a raw device string,
// the entry of the selected source, and the glyph tint.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "image/string_list.h"

struct TKVDeviceList {
  TStringList Items;
  int32_t Selected = -1;    // index of the preselected entry, -1 when none
  int32_t GlyphHue = -999;  // -999: the dialog's own tint
};

// Shows the dialog; true on OK with the chosen entry in chosen.
using TKVShowDeviceListEvent = std::function<bool(const TKVDeviceList& list, std::string& chosen)>;
