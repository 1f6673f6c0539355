// Capability negotiation of one open device. The image capabilities come
// from the device's options; the rest (transfer mechanism, units, count of
// images, indicators) the source keeps itself. A capability without an
// option behind it answers TWCC_CAPUNSUPPORTED.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "sources/kit/container.h"
#include "sources/kit/reply.h"
#include "sources/sane/scan_options.h"

namespace ksane {

using korvel::source::Container;
using korvel::source::Reply;

class Capabilities {
 public:
  // Notes what every capability holds now, as its default. Containers are
  // blocks of `memory`.
  Capabilities(const korvel::source::EntryPoints& memory, ScanOptions& scan);

  // MSG_GET, GETCURRENT, GETDEFAULT, QUERYSUPPORT.
  Reply Get(uint16_t msg, twain::TW_CAPABILITY& capability) const;
  Reply Set(const twain::TW_CAPABILITY& capability);
  Reply Reset(twain::TW_CAPABILITY& capability);

  int32_t TransferCount() const { return fXferCount; }

  // Lengths between inches and the unit of ICAP_UNITS.
  double ToUnits(double inches, Axis axis) const;
  double FromUnits(double length, Axis axis) const;

 private:
  // The full answer (enumeration, range or one value) of a capability the
  // source supports now, or nothing.
  std::optional<Container> Answer(uint16_t cap) const;
  std::optional<double> CurrentOf(const Container& answer) const;
  Reply Apply(uint16_t cap, double value);
  bool Writable(uint16_t cap) const;

  const korvel::source::EntryPoints& fMemory;
  ScanOptions& fScan;
  uint16_t fXferMech = twain::TWSX_NATIVE;
  int32_t fXferCount = -1;
  uint16_t fUnits = twain::TWUN_INCHES;
  bool fIndicators = true;
  bool fDuplexWanted = false;
  std::map<uint16_t, double> fDefaults;
};

}  // namespace ksane
