// What the manager keeps for each application that opened it (state 3), and
// for each source the application opened (state 4 and beyond).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "source_library.h"
#include "twain/protocol/twain_protocol.h"
#include "win/types.h"

namespace korvel::dsm {

struct Connection {
  twain::TW_IDENTITY source;  // as completed at MSG_OPENDS
  std::shared_ptr<SourceLibrary> library;
  bool enabled = false;  // state 5 and beyond
};

struct Application {
  HWND parent = nullptr;  // from MSG_OPENDSM, the owner of the selection dialog
  DWORD thread = 0;       // that opened the manager
  twain::TW_UINT16 condition = twain::TWCC_SUCCESS;
  // Taken at MSG_GETFIRST and walked by MSG_GETNEXT.
  std::vector<twain::TW_IDENTITY> listing;
  size_t nextListed = 0;
  std::map<twain::TW_UINT32, Connection> connections;  // by source Id
};

}  // namespace korvel::dsm
