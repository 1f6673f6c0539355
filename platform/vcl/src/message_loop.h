// Nested runs of the platform's message loop, as modal windows need them.
#pragma once

#include <functional>

#include "win/message.h"

namespace vcl {

// Translates and dispatches one message; an error of a window procedure
// goes to the application object.
void DispatchOne(const MSG& msg);
// Runs the loop until done() holds. False when WM_QUIT arrived first (the
// quit is posted again for the enclosing loop) or the application was told
// to terminate.
bool RunMessageLoopUntil(const std::function<bool()>& done);
// Makes a waiting loop look at done() again.
void WakeMessageLoop();

}  // namespace vcl
