// Capability negotiation of one open device. The image capabilities come
// from the device's options; the rest (transfer mechanism, units, count of
// images, indicators) the source keeps itself. A capability without an
// option behind it answers TWCC_CAPUNSUPPORTED.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "sources/kit/container.h"
#include "sources/kit/file_formats.h"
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
  // The format of a file transfer, shared with DAT_SETUPFILEXFER.
  uint16_t FileFormat() const { return fFileFormat; }
  void SetFileFormat(uint16_t format) { fFileFormat = format; }
  // The frame the device held at opening, in inches.
  const std::optional<Frame>& DefaultFrame() const { return fDefaultFrame; }
  // The frame of DAT_IMAGELAYOUT and ICAP_FRAMES, in the unit of ICAP_UNITS.
  std::optional<korvel::source::FrameValue> FrameInUnits(const std::optional<Frame>& frame) const;
  Reply SetFrameInUnits(const korvel::source::FrameValue& frame);

  // Lengths between inches and the unit of ICAP_UNITS.
  double ToUnits(double inches, Axis axis) const;
  double FromUnits(double length, Axis axis) const;

 private:
  // The full answer (enumeration, range or one value) of a capability the
  // source supports now, or nothing.
  std::optional<Container> Answer(uint16_t cap) const;
  std::optional<double> CurrentOf(const Container& answer) const;
  Reply Apply(uint16_t cap, double value);
  Reply SetFrames(const twain::TW_CAPABILITY& capability);
  bool Writable(uint16_t cap) const;

  const korvel::source::EntryPoints& fMemory;
  ScanOptions& fScan;
  uint16_t fXferMech = twain::TWSX_NATIVE;
  int32_t fXferCount = -1;
  uint16_t fUnits = twain::TWUN_INCHES;
  bool fIndicators = true;
  bool fDuplexWanted = false;
  uint16_t fFileFormat = korvel::source::kDefaultFileFormat;
  std::optional<Frame> fDefaultFrame;
  std::map<uint16_t, double> fDefaults;
};

}  // namespace ksane
