// The library's side of DS_Entry: the list of devices (one per readable
// profile next to the library), and the open connections by application.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sources/kit/given_entry_points.h"
#include "sources/kit/refusals.h"
#include "sources/virtual/connection.h"
#include "twain/protocol/twain_protocol.h"

namespace vscan {

class Driver {
 public:
  static Driver& Instance();

  twain::TW_UINT16 Entry(twain::TW_IDENTITY* origin, twain::TW_UINT32 dg, twain::TW_UINT16 dat,
                         twain::TW_UINT16 msg, void* data);

 private:
  Reply List(uint16_t msg, twain::TW_IDENTITY* identity, JournalLine& line);
  Reply Identify(const twain::TW_IDENTITY* origin, twain::TW_IDENTITY* identity, JournalLine& line);
  Reply Open(const twain::TW_IDENTITY& origin, twain::TW_IDENTITY* source, JournalLine& line);
  Reply Close(const twain::TW_IDENTITY& origin, JournalLine& line);
  Reply RefusalStatus(uint32_t id, twain::TW_UINT32 dg, twain::TW_UINT16 dat, twain::TW_UINT16 msg,
                      void* data, JournalLine& line);
  Reply Dispatch(twain::TW_IDENTITY* origin, twain::TW_UINT32 dg, twain::TW_UINT16 dat,
                 twain::TW_UINT16 msg, void* data, JournalLine& line);

  std::vector<DeviceProfile> fListed;
  size_t fNextListed = 0;
  std::map<uint32_t, std::unique_ptr<Connection>> fConnections;
  korvel::source::Refusals fRefusals;
  korvel::source::GivenEntryPoints fEntryPoints;
};

}  // namespace vscan
