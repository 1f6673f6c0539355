/*
 * Keeps the window classes and the registered message names in one process-wide table behind a
 * mutex. CreateWindowExA reads a class through LookUpClass, which returns a copy, so that a window
 * keeps its name and procedure without holding the lock. Classes are matched by atom or by name
 * without regard to case. The mutex is not recursive: code that holds it must call find, not
 * LookUpClass.
 */
#include "window_class.h"

#include <strings.h>

#include <mutex>
#include <vector>

#include "window_registry.h"

namespace korvel::win {
namespace {

constexpr uintptr_t kAtomLimit = 0x10000;
constexpr ATOM kStaticAtom = 0xC000;

struct Classes {
  std::mutex mutex;
  std::vector<WindowClass> classes{{"STATIC", &DefWindowProcA, kStaticAtom}};
  ATOM nextAtom = 0xC001;
  std::vector<std::string> messages;
};

Classes& classes() {
  static Classes instance;
  return instance;
}

// A name argument may carry a number in place of a pointer: 0xC001 lies below the limit and is
// compared as an atom, not read as text.
bool isAtom(LPCSTR nameOrAtom) { return reinterpret_cast<uintptr_t>(nameOrAtom) < kAtomLimit; }

bool sameName(const std::string& a, LPCSTR b) { return strcasecmp(a.c_str(), b) == 0; }

// Call with the table locked.
std::vector<WindowClass>::iterator find(Classes& c, LPCSTR nameOrAtom) {
  for (auto it = c.classes.begin(); it != c.classes.end(); ++it) {
    const bool found = isAtom(nameOrAtom)
                           ? it->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(nameOrAtom))
                           : sameName(it->name, nameOrAtom);
    if (found) return it;
  }
  return c.classes.end();
}

}  // namespace

std::optional<WindowClass> LookUpClass(LPCSTR nameOrAtom) {
  if (nameOrAtom == nullptr) return std::nullopt;
  Classes& c = classes();
  std::lock_guard lock(c.mutex);
  auto it = find(c, nameOrAtom);
  if (it == c.classes.end()) return std::nullopt;
  return *it;
}

}  // namespace korvel::win

using korvel::win::classes;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr ||
      korvel::win::isAtom(wc->lpszClassName) || *wc->lpszClassName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& c = classes();
  std::lock_guard lock(c.mutex);
  if (korvel::win::find(c, wc->lpszClassName) != c.classes.end()) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // The first class registered gets 0xC001, the next 0xC002. Unregistering does not turn the
  // counter back.
  const ATOM atom = c.nextAtom++;
  c.classes.push_back({wc->lpszClassName, wc->lpfnWndProc, atom});
  return atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE /*instance*/) {
  // This takes and releases the lock, so it has to come before the lock below.
  const std::optional<korvel::win::WindowClass> found = korvel::win::LookUpClass(className);
  if (!found || found->atom == korvel::win::kStaticAtom) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Compares with the registered spelling, which CreateWindowExA copies into the record; className
  // itself may be an atom or differ in case.
  const bool inUse = !korvel::win::WindowsWhere([&](const korvel::win::WindowRecord& w) {
                        return w.className == found->name;
                      }).empty();
  if (inUse) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& c = classes();
  std::lock_guard lock(c.mutex);
  // Searched again because the lock was free since the lookup. If another thread removed the class
  // by then, the result is still TRUE.
  auto it = korvel::win::find(c, className);
  if (it != c.classes.end()) c.classes.erase(it);
  return TRUE;
}

UINT RegisterWindowMessageA(LPCSTR name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& c = classes();
  std::lock_guard lock(c.mutex);
  size_t index = 0;
  while (index < c.messages.size() && !korvel::win::sameName(c.messages[index], name)) ++index;
  if (index == c.messages.size()) c.messages.emplace_back(name);
  // The number is the position in the list, and names stay there, so a name keeps its number: the
  // first gets 0xC000, the third 0xC002.
  return static_cast<UINT>(0xC000 + index);
}
