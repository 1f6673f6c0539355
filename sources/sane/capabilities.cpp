/*
 * Answers capability requests from one table of rows and converts the device's scan frame to and
 * from the negotiated unit. CAP_SUPPORTEDCAPS has no row, so Get, Set and Reset deal with it
 * before they turn to the table. The frame methods bypass the table and talk to the scan options
 * directly, with fSettings.units as the unit.
 */
#include "sources/sane/capabilities.h"

#include <utility>
#include <vector>

namespace ksane {
namespace {

using namespace twain;

// Rows keep the value they held at opening as their default.
std::vector<CapabilityRow> WithOpeningDefaults(std::vector<CapabilityRow> rows,
                                               const SourceSettings& settings) {
  for (CapabilityRow& row : rows) {
    // A row with a default of its own keeps it, and an inactive one has no value to note.
    if (row.defaultValue || (row.active && !row.active(settings))) continue;
    row.defaultValue = [opening = row.get(settings)](const SourceSettings&) { return opening; };
  }
  return rows;
}

}  // namespace

// fSettings and fOpeningFrame must stay declared before fTable, whose rows are read while it is
// built.
Capabilities::Capabilities(const korvel::source::EntryPoints& memory, ScanOptions& scan)
    : fMemory(memory),
      fScan(scan),
      fOpeningFrame(scan.CurrentFrame()),
      fTable(memory, WithOpeningDefaults(CapabilityRows(scan, fOpeningFrame), fSettings), fSettings,
             [] { return SourceSettings{}; }) {}

Reply Capabilities::Get(uint16_t msg, TW_CAPABILITY& capability) const {
  if (capability.Cap != CAP_SUPPORTEDCAPS) return fTable.Get(msg, capability);
  fTable.Hand(msg == MSG_QUERYSUPPORT
                  ? Container::One(TWTY_INT32, korvel::source::table::SupportFlags(false))
                  : fTable.SupportedCaps(),
              capability);
  return Reply::Success();
}

Reply Capabilities::Set(const TW_CAPABILITY& capability) {
  if (capability.Cap == CAP_SUPPORTEDCAPS) return Reply::Failure(TWCC_CAPBADOPERATION);
  const CapabilityRow* row = fTable.Find(capability.Cap);
  if (row == nullptr) return Reply::Failure(TWCC_CAPUNSUPPORTED);
  return fTable.Set(*row, korvel::source::ReadContainer(fMemory, capability));
}

Reply Capabilities::Reset(TW_CAPABILITY& capability) {
  if (capability.Cap == CAP_SUPPORTEDCAPS) return Reply::Failure(TWCC_CAPBADOPERATION);
  return fTable.Reset(capability);
}

std::optional<korvel::source::FrameValue> Capabilities::Frame(bool initial) const {
  return FrameInUnits(fSettings.units, initial ? fOpeningFrame : fScan.CurrentFrame());
}

Reply Capabilities::SetFrame(const korvel::source::FrameValue& frame) {
  return korvel::source::table::Outcome(
      AppliedOf(fScan.SetFrame(FrameFromUnits(fSettings.units, frame))));
}

void Capabilities::ResetFrame() {
  // A device that held no frame at opening has nothing to go back to and is left as it is.
  if (fOpeningFrame) fScan.SetFrame(*fOpeningFrame);
}

}  // namespace ksane
