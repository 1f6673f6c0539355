/*
 * Turns a condition code into a sentence for the user by searching a fixed table, and gives
 * nothing for a code that is not listed.
 */
#include <array>

#include "sources/kit/indicators.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::source {
namespace {

using namespace twain;

// The table's length is written out as 11 and must grow with each entry. Set too high, it would
// leave an entry with code 0 and null words, which FailureMessage could not turn into a string.
struct Plain {
  uint16_t cc;
  const char* words;
};

// The failures a person can put right at the device or the computer.
constexpr std::array<Plain, 11> kPlainWords{{
    {TWCC_PAPERJAM, "The paper is jammed. Clear the feeder and scan again."},
    {TWCC_PAPERDOUBLEFEED, "More than one sheet was fed at once. Check the paper and scan again."},
    {TWCC_NOMEDIA, "There is no paper in the feeder. Load paper and scan again."},
    {TWCC_INTERLOCK, "The scanner's cover is open. Close it and scan again."},
    {TWCC_MAXCONNECTIONS, "The scanner is busy. Wait until it is free and scan again."},
    {TWCC_OPERATIONERROR, "The scanner stopped the scan. Check that it is ready and scan again."},
    {TWCC_CHECKDEVICEONLINE,
     "The scanner cannot be reached. Check that it is switched on and connected."},
    {TWCC_DENIED, "Access to the scanner was denied. Check the permissions of the device."},
    {TWCC_LOWMEMORY, "There is not enough memory for this scan. Try a smaller area or resolution."},
    {TWCC_BADVALUE,
     "The scanner refused a setting of this scan. Change the settings and scan again."},
    {TWCC_FILEWRITEERROR, "The scanned image could not be written. Check the disk and folder."},
}};

}  // namespace

std::optional<std::string> FailureMessage(uint16_t cc, const std::optional<std::string>& reason) {
  for (const Plain& plain : kPlainWords) {
    if (plain.cc != cc) continue;
    std::string text = plain.words;
    // The device's own reason follows after a blank line and does not replace the plain words; an
    // empty reason counts as none. It is never shown for an unlisted code.
    if (reason && !reason->empty()) text += "\n\nThe scanner says: " + *reason;
    return text;
  }
  return std::nullopt;
}

}  // namespace korvel::source
