/*
 * Gives callers the value of KORVEL_SCAN_VERSION as a C string.
 */
#include "korvel/version.h"

namespace korvel {

const char* Version() { return KORVEL_SCAN_VERSION; }

}  // namespace korvel
