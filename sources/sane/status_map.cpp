/*
 * Turns a SANE status into a TWAIN condition code and into an English text for the user. The two
 * functions share no state and do not call each other, and both accept numbers outside the
 * SANE_Status enumerators. The condition depends on the context for four statuses, so the caller
 * has to say whether the device was being opened or scanned.
 */
#include "sources/sane/status_map.h"

#include "twain/protocol/twain_protocol.h"

namespace ksane {

using namespace twain;

uint16_t ConditionOf(SANE_Status status, StatusContext context) {
  const bool opening = context == StatusContext::open;
  // Newer backends tell a lamp warming up (12) or a carriage locked for
  // transport (13): the device is not ready yet.
  if (static_cast<int>(status) == 12 || static_cast<int>(status) == 13) {
    return TWCC_CHECKDEVICEONLINE;
  }
  switch (status) {
    case SANE_STATUS_GOOD:
    // The end of the data is no fault: sane_read reports it after the last byte of a frame.
    case SANE_STATUS_EOF:
      return TWCC_SUCCESS;
    case SANE_STATUS_UNSUPPORTED:
      return opening ? TWCC_NODS : TWCC_BADPROTOCOL;
    case SANE_STATUS_CANCELLED:
      // ImageTransfer::FaultReply answers a cancel with TWRC_CANCEL before it asks here.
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

// libsane's own texts, known here since this process does not load libsane.
std::string ReasonOf(SANE_Status status) {
  // Switched as an int, since 12 and 13 may have no enumerator in the sane.h in use.
  switch (static_cast<int>(status)) {
    case SANE_STATUS_GOOD:
      return "Success";
    case SANE_STATUS_UNSUPPORTED:
      return "Operation not supported";
    case SANE_STATUS_CANCELLED:
      return "Operation was cancelled";
    case SANE_STATUS_DEVICE_BUSY:
      return "Device busy";
    case SANE_STATUS_INVAL:
      return "Invalid argument";
    case SANE_STATUS_EOF:
      return "End of file reached";
    case SANE_STATUS_JAMMED:
      return "Document feeder jammed";
    case SANE_STATUS_NO_DOCS:
      return "Document feeder out of documents";
    case SANE_STATUS_COVER_OPEN:
      return "Scanner cover is open";
    case SANE_STATUS_IO_ERROR:
      return "Error during device I/O";
    case SANE_STATUS_NO_MEM:
      return "Out of memory";
    case SANE_STATUS_ACCESS_DENIED:
      return "Access to resource has been denied";
    case 12:
      return "Lamp not ready, please retry";
    case 13:
      return "Scanner mechanism locked for transport";
    default:
      // The number stays in the text, so 14 reads as "status 14".
      return "status " + std::to_string(status);
  }
}

}  // namespace ksane
