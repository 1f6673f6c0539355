// Window classes: "STATIC" built in, others registered with a procedure.
#ifndef KORVEL_WIN_WINDOW_CLASS_H
#define KORVEL_WIN_WINDOW_CLASS_H

#include <optional>
#include <string>

#include "win/window.h"

namespace korvel::win {

struct WindowClass {
  std::string name;
  WNDPROC proc = nullptr;
  ATOM atom = 0;
};

// By name (case-insensitive) or atom; nullopt when not registered.
std::optional<WindowClass> LookUpClass(LPCSTR nameOrAtom);

}  // namespace korvel::win

#endif
