// The capabilities of an open SANE device as rows of the kit's table: the
// image capabilities over the device's options, present while the option
// behind each is, their allowed values read from its constraint, each set
// checked and rounded by the device; the rest (transfer mechanism, units,
// count of images, indicators) kept by the source itself.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sources/kit/capability_table.h"
#include "sources/kit/file_formats.h"
#include "sources/sane/scan_options.h"

namespace ksane {

// What the source keeps beside the device's options.
struct SourceSettings {
  uint16_t xferMech = twain::TWSX_NATIVE;
  int32_t xferCount = -1;
  uint16_t units = twain::TWUN_INCHES;
  bool indicators = true;
  // CAP_DUPLEXENABLED while the flatbed is selected: taken up with the feeder.
  bool duplexWanted = false;
  uint16_t fileFormat = korvel::source::kDefaultFileFormat;
};

using CapabilityRow = korvel::source::CapabilityRow<SourceSettings>;

// Lengths between inches and the unit of ICAP_UNITS.
double ToUnits(uint16_t units, double inches);
std::optional<korvel::source::FrameValue> FrameInUnits(uint16_t units,
                                                       const std::optional<Frame>& frame);
Frame FrameFromUnits(uint16_t units, const korvel::source::FrameValue& frame);
korvel::source::Applied AppliedOf(Taken taken);

// The rows over `scan`, which outlives them, in CAP_SUPPORTEDCAPS order,
// each with the value it holds now as its default.
std::vector<CapabilityRow> CapabilityRows(ScanOptions& scan, const SourceSettings& settings);

}  // namespace ksane
