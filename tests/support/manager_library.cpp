/*
 * Loads a manager library and finds its DSM_Entry; the entry pointer is valid only while the
 * object lives, since the destructor unloads the library.
 */
#include "manager_library.h"

#include <stdexcept>

#include "win/module.h"

namespace korvel::test {

ManagerLibrary::ManagerLibrary(const std::string& path)
    : fModule(LoadLibraryA(path.c_str())), fEntry(nullptr) {
  if (fModule == nullptr) throw std::runtime_error("cannot load " + path);
  FARPROC address = GetProcAddress(fModule, "DSM_Entry");
  if (address == nullptr) {
    // Released by hand, as a throwing constructor gets no destructor call.
    FreeLibrary(fModule);
    throw std::runtime_error(path + " has no DSM_Entry");
  }
  fEntry = reinterpret_cast<twain::DSMENTRYPROC>(address);
}

ManagerLibrary::~ManagerLibrary() { FreeLibrary(fModule); }

}  // namespace korvel::test
