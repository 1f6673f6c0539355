// The SANE source as a driver of the kit: one device per SANE device.
#pragma once

#include <memory>
#include <vector>

#include "sources/kit/device.h"
#include "sources/sane/identity.h"
#include "twain/protocol/twain_protocol.h"

namespace ksane {

class Driver final : public korvel::source::Driver {
 public:
  // A listing taken by MSG_GETFIRST; else the devices known now, without
  // waiting, or "SANE scanners" while none is.
  std::vector<twain::TW_IDENTITY> Devices(bool fresh) override;
  korvel::source::Reply Open(twain::TW_IDENTITY& source,
                             const korvel::source::EntryPoints& entryPoints,
                             std::unique_ptr<korvel::source::Device>& device) override;
  const char* NoticeName() const override { return "KorvelSaneSource"; }
  void OutOfMemory() override;

 private:
  const std::vector<NamedDevice>& Listed();

  std::vector<NamedDevice> fListed;
  bool fEverListed = false;
};

}  // namespace ksane
