/*
 * Turns numeric TWAIN condition and return codes into English messages. Each function walks its
 * own table from the top and copies out the message whose number matches, or builds a fallback
 * text that carries the number. The tables must stay apart because the two kinds of code share
 * numbers: 10 is a data parameter out of range as a condition, but a busy source as a return code.
 */
#include "twain/connection/condition_text.h"

#include <utility>

namespace {

// Numbers 7 and 8 have no entry, so the table is searched by number and must not be indexed by it:
// the element at index 7 holds condition 9.
const std::pair<uint16_t, const char*> kConditions[] = {
    {0, "Operation worked"},
    {1, "General failure. Unload Source immediately"},
    {2, "Not enough memory to complete operation"},
    {3, "Source Manager unable to find the specified Source"},
    {4, "Source is connected to maximum supported number of applications"},
    {5,
     "Source or Source Manager reported an error to the user and handled the error; no "
     "application action required"},
    {6,
     "Capability not supported by Source or operation (get, set) is not supported on "
     "capability, or capability had dependencies on other capabilities and cannot be operated "
     "upon at this time"},
    {9, "Unrecognized operation triplet"},
    {10, "Data parameter out of supported range"},
    {11, "Illegal operation for current Source Manager Source state"},
    {12, "Unknown destination in DSM_Entry"},
    {13, "Capability not supported by Source"},
    {14, "Operation not supported on capability"},
    {15,
     "Capability has dependencies on other capabilities and cannot be operated upon at this "
     "time"},
    {16, "File System operation is denied (file is protected)"},
    {17, "Operation failed because file already exists"},
    {18, "File not found"},
    {19, "Operation failed because directory is not empty"},
    {20, "Transfer failed because of a feeder error"},
    {21, "Transfer failed because of a feeder error"},
};

// These numbers run from 0 to 11 without a gap, yet the lookup relies on the number in each pair
// and not on its position.
const std::pair<uint16_t, const char*> kReturnCodes[] = {
    {0, "Operation worked"},
    {1, "Operation failed"},
    {2, "Operation partially succeeded; check the status"},
    {3, "Operation cancelled"},
    {4, "Event belongs to the Source"},
    {5, "Event does not belong to the Source"},
    {6, "Transfer done"},
    {7, "No more items in the list"},
    {8, "Information not supported"},
    {9, "Data not available"},
    {10, "Source is busy"},
    {11, "Scanner is locked"},
};

}  // namespace

// Condition 7, for example, matches no entry and gives "Unknown Condition 7".
std::string KVTW_ConditionText(uint16_t condition) {
  for (const auto& [number, message] : kConditions) {
    if (number == condition) return message;
  }
  return "Unknown Condition " + std::to_string(condition);
}

std::string KVTW_ReturnCodeText(uint16_t rc) {
  for (const auto& [number, message] : kReturnCodes) {
    if (number == rc) return message;
  }
  return "Unknown Return Code " + std::to_string(rc);
}
