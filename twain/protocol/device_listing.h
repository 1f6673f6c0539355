// The project's own way for one source library to announce several sources.
// A library that exports the symbol named here is listed with
// DS_Entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, then MSG_GETNEXT)
// until it answers anything but TWRC_SUCCESS. Every other library is one
// source and is asked DG_CONTROL/DAT_IDENTITY/MSG_GET only, as the standard
// manager does, so no foreign source gets a request it cannot know.
#pragma once

namespace twain {

inline constexpr const char* kDeviceListingExport = "KorvelListsDevices";

}  // namespace twain

// Placed once in a library that lists its devices.
#define KORVEL_DECLARE_DEVICE_LISTING \
  extern "C" __attribute__((visibility("default"))) const int KorvelListsDevices = 1
