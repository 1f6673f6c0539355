// Whether the display the toolkit would take can be opened. The toolkit's
// own attempt ends the process when it cannot, so the library asks first.
#pragma once

#include <string>

namespace korvel::sdk {

// A display is set for the toolkit: DISPLAY or WAYLAND_DISPLAY.
bool DisplaySet();
// A display that is set answers: an X server at DISPLAY or a Wayland
// compositor at WAYLAND_DISPLAY, as far as the toolkit's platform uses one.
bool DisplayOpens();
// The displays set, as a person reads them: "the display ':1'".
std::string DisplaysNamed();

}  // namespace korvel::sdk
