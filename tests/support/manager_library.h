// TWAIN_32.DLL loaded by path, as an application loads it, and its DSM_Entry.
#pragma once

#include <string>

#include "twain/protocol/twain_protocol.h"
#include "win/types.h"

namespace korvel::test {

class ManagerLibrary {
 public:
  // Throws std::runtime_error when the library or its export is missing.
  explicit ManagerLibrary(const std::string& path);
  ManagerLibrary(const ManagerLibrary&) = delete;
  ManagerLibrary& operator=(const ManagerLibrary&) = delete;
  ~ManagerLibrary();

  twain::DSMENTRYPROC Entry() const { return fEntry; }

 private:
  HMODULE fModule;
  twain::DSMENTRYPROC fEntry;
};

}  // namespace korvel::test
