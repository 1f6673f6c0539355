/*
 * Remembers the registered names for the whole process, so a repeated call returns early and the
 * procedure given first stays in use.
 */
#include "window_class.h"

#include <set>

#include "rtl/exceptions.h"

namespace vcl {

void RegisterWindowClass(const std::string& name, WNDPROC proc) {
  static std::set<std::string> registered;
  if (registered.count(name) != 0) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name.c_str();
  // A class that already exists counts as success and is remembered too.
  if (RegisterClassA(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw Exception("Cannot register the window class " + name);
  }
  registered.insert(name);
}

}  // namespace vcl
