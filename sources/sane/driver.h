// The library's side of DS_Entry: the SANE devices as sources, and the open
// connections by application.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sources/kit/given_entry_points.h"
#include "sources/kit/refusals.h"
#include "sources/sane/connection.h"
#include "sources/sane/identity.h"
#include "twain/protocol/twain_protocol.h"

namespace ksane {

class Driver {
 public:
  static Driver& Instance();

  twain::TW_UINT16 Entry(twain::TW_IDENTITY* origin, twain::TW_UINT32 dg, twain::TW_UINT16 dat,
                         twain::TW_UINT16 msg, void* data);

 private:
  Reply Dispatch(twain::TW_IDENTITY* origin, twain::TW_UINT32 dg, twain::TW_UINT16 dat,
                 twain::TW_UINT16 msg, void* data);
  Reply List(uint16_t msg, twain::TW_IDENTITY* identity);
  Reply Identify(const twain::TW_IDENTITY* origin, twain::TW_IDENTITY* identity);
  Reply Open(const twain::TW_IDENTITY& origin, twain::TW_IDENTITY* source);
  Reply Close(uint32_t id);

  std::vector<NamedDevice> fListed;
  size_t fNextListed = 0;
  bool fEverListed = false;
  std::map<uint32_t, std::unique_ptr<Connection>> fConnections;
  korvel::source::Refusals fRefusals;
  korvel::source::GivenEntryPoints fEntryPoints;
};

}  // namespace ksane
