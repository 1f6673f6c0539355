// The virtual scanner as a driver of the kit: one device per readable
// profile next to the library, each request in the journal.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sources/kit/device.h"
#include "twain/protocol/twain_protocol.h"

namespace vscan {

class Driver final : public korvel::source::Driver {
 public:
  std::vector<twain::TW_IDENTITY> Devices(bool fresh) override;
  korvel::source::Reply Open(twain::TW_IDENTITY& source,
                             const korvel::source::EntryPoints& entryPoints,
                             std::unique_ptr<korvel::source::Device>& device) override;
  const char* NoticeName() const override { return "KorvelVirtualScanner"; }
  std::unique_ptr<korvel::source::RequestNotes> NotesFor(uint32_t dg, uint16_t dat,
                                                         uint16_t msg) override;
};

}  // namespace vscan
