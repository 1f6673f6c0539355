/*
 * Translates a SANE status for the TWAIN side, as a condition code for the application and as text
 * for a person. Neither function keeps state.
 */
#include "sources/sane/status_map.h"

#include "sources/sane/checked_text.h"
#include "twain/protocol/twain_protocol.h"

namespace ksane {

using namespace twain;

// The context changes the answer for four statuses: unsupported, busy, invalid and I/O error.
// SANE_STATUS_INVAL, for example, gives TWCC_NODS while opening but TWCC_BADVALUE during a scan.
uint16_t ConditionOf(SANE_Status status, StatusContext context) {
  const bool opening = context == StatusContext::open;
  // Newer backends tell a lamp warming up (12) or a carriage locked for
  // transport (13): the device is not ready yet.
  if (static_cast<int>(status) == 12 || static_cast<int>(status) == 13) {
    return TWCC_CHECKDEVICEONLINE;
  }
  switch (status) {
    case SANE_STATUS_GOOD:
    // In SANE, EOF is the normal end of a frame's data, so it counts as success.
    case SANE_STATUS_EOF:
      return TWCC_SUCCESS;
    case SANE_STATUS_UNSUPPORTED:
      return opening ? TWCC_NODS : TWCC_BADPROTOCOL;
    case SANE_STATUS_CANCELLED:
      return TWCC_OPERATIONERROR;
    case SANE_STATUS_DEVICE_BUSY:
      // Another program holds the device.
      return opening ? TWCC_MAXCONNECTIONS : TWCC_OPERATIONERROR;
    case SANE_STATUS_INVAL:
      return opening ? TWCC_NODS : TWCC_BADVALUE;
    case SANE_STATUS_JAMMED:
      return TWCC_PAPERJAM;
    case SANE_STATUS_NO_DOCS:
      return TWCC_NOMEDIA;
    case SANE_STATUS_COVER_OPEN:
      return TWCC_INTERLOCK;
    case SANE_STATUS_IO_ERROR:
      return opening ? TWCC_CHECKDEVICEONLINE : TWCC_OPERATIONERROR;
    case SANE_STATUS_NO_MEM:
      return TWCC_LOWMEMORY;
    case SANE_STATUS_ACCESS_DENIED:
      return TWCC_DENIED;
    default:
      return TWCC_BUMMER;
  }
}

std::string ReasonOf(SANE_Status status) {
  // If CheckedText yields nothing, the number still reaches the reader, as in "status 12".
  return CheckedText(sane_strstatus(status)).value_or("status " + std::to_string(status));
}

}  // namespace ksane
