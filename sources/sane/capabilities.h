// Capability negotiation of one open device: the kit's table over the
// device's rows, the settings the source keeps, and the frame the device
// held at opening. A capability without an option behind it answers
// TWCC_CAPUNSUPPORTED.
#pragma once

#include <cstdint>
#include <optional>

#include "sources/kit/capability_table.h"
#include "sources/kit/container.h"
#include "sources/kit/reply.h"
#include "sources/sane/capability_rows.h"
#include "sources/sane/scan_options.h"

namespace ksane {

using korvel::source::Container;
using korvel::source::Reply;

class Capabilities {
 public:
  // Notes what every capability holds now, as its default. Containers are
  // blocks of `memory`; `scan` outlives the object.
  Capabilities(const korvel::source::EntryPoints& memory, ScanOptions& scan);

  // MSG_GET, GETCURRENT, GETDEFAULT, QUERYSUPPORT.
  Reply Get(uint16_t msg, twain::TW_CAPABILITY& capability) const;
  Reply Set(const twain::TW_CAPABILITY& capability);
  Reply Reset(twain::TW_CAPABILITY& capability);

  int32_t TransferCount() const { return fSettings.xferCount; }
  // The format of a file transfer, shared with DAT_SETUPFILEXFER.
  uint16_t FileFormat() const { return fSettings.fileFormat; }
  void SetFileFormat(uint16_t format) { fSettings.fileFormat = format; }
  // The frame of DAT_IMAGELAYOUT and ICAP_FRAMES, in the unit of ICAP_UNITS:
  // as the device holds it now, or as it held it at opening.
  std::optional<korvel::source::FrameValue> Frame(bool initial) const;
  Reply SetFrame(const korvel::source::FrameValue& frame);
  void ResetFrame();

 private:
  const korvel::source::EntryPoints& fMemory;
  ScanOptions& fScan;
  SourceSettings fSettings;
  std::optional<ksane::Frame> fOpeningFrame;
  korvel::source::CapabilityTable<SourceSettings> fTable;
};

}  // namespace ksane
