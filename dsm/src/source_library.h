// One loaded data source library (a *.ds file) and its DS_Entry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "twain/protocol/twain_protocol.h"
#include "win/types.h"

namespace korvel::dsm {

class SourceLibrary {
 public:
  // Null when the file cannot be loaded or exports no DS_Entry; the reason is
  // logged. A loaded library stays mapped until the process ends.
  static std::shared_ptr<SourceLibrary> Load(const std::string& path);

  SourceLibrary(const SourceLibrary&) = delete;
  SourceLibrary& operator=(const SourceLibrary&) = delete;
  ~SourceLibrary();

  const std::string& Path() const { return fPath; }

  // Exceptions thrown by the library pass through.
  twain::TW_UINT16 Call(twain::TW_IDENTITY* origin, twain::TW_UINT32 dg, twain::TW_UINT16 dat,
                        twain::TW_UINT16 msg, void* data) const;

  // The sources the library announces now: its devices in its own order
  // when it declares a listing of several, else its one identity
  // (DAT_IDENTITY/MSG_GET, asked with the application's identity).
  std::vector<twain::TW_IDENTITY> ListSources(const twain::TW_IDENTITY& application) const;

 private:
  SourceLibrary(std::string path, HMODULE module, twain::DSENTRYPROC entry, bool listsDevices);

  std::vector<twain::TW_IDENTITY> ListDevices() const;

  std::string fPath;
  HMODULE fModule;
  twain::DSENTRYPROC fEntry;
  bool fListsDevices;
};

}  // namespace korvel::dsm
