// The platform window classes of the controls.
#pragma once

#include <string>

#include "win/window.h"

namespace vcl {

// Registers the class once per process; the procedure serves every control.
void RegisterWindowClass(const std::string& name, WNDPROC proc);

}  // namespace vcl
