// The last condition a source reported, kept in the operation's parameters
// object for callers that show it, with the source's own text when they ask
// for it (one more request to the source).
#pragma once

#include "twain/connection/grec.h"

namespace korvel::engine {

// Stores status's condition code in the parameters object of the record;
// with its source text wanted, asks the open source for that text too. The
// record's return code and the object's last error are left as they were.
void RecordSourceCondition(TGrec& grec, const twain::TW_STATUS& status);

}  // namespace korvel::engine
