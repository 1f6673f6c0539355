// The library's side of DS_Entry for every driver: the listing of its
// devices, identity, the entry points a TWAIN 2 manager gives, opening and
// closing, and the open connections by application.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sources/kit/connection.h"
#include "sources/kit/device.h"
#include "sources/kit/given_entry_points.h"
#include "sources/kit/refusals.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::source {

class Library {
 public:
  // The driver must outlive the library.
  explicit Library(Driver& driver) : fDriver(driver) {}

  twain::TW_UINT16 Entry(twain::TW_IDENTITY* origin, twain::TW_UINT32 dg, twain::TW_UINT16 dat,
                         twain::TW_UINT16 msg, void* data);

 private:
  Reply Dispatch(twain::TW_IDENTITY* origin, twain::TW_UINT32 dg, twain::TW_UINT16 dat,
                 twain::TW_UINT16 msg, void* data, RequestNotes& notes);
  Reply List(uint16_t msg, twain::TW_IDENTITY* identity, RequestNotes& notes);
  Reply Identify(const twain::TW_IDENTITY* origin, twain::TW_IDENTITY* identity,
                 RequestNotes& notes);
  Reply Open(const twain::TW_IDENTITY& origin, twain::TW_IDENTITY* source, RequestNotes& notes);
  Reply Close(uint32_t id);
  Reply RefusalStatus(uint32_t id, twain::TW_UINT32 dg, twain::TW_UINT16 dat, twain::TW_UINT16 msg,
                      void* data, RequestNotes& notes);

  Driver& fDriver;
  std::vector<twain::TW_IDENTITY> fListed;
  size_t fNextListed = 0;
  std::map<uint32_t, std::unique_ptr<Connection>> fConnections;
  Refusals fRefusals;
  GivenEntryPoints fEntryPoints;
};

// The product name of an identity, as far as its field holds one.
std::string ProductNameOf(const twain::TW_IDENTITY& identity);

}  // namespace korvel::source
