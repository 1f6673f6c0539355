// The manager and source that an operation leaves open for the next one when
// the program asks for it (TKVHeldSession): taken over at the opening steps,
// given back at the closing ones, closed for real when the resources go.
#pragma once

#include <string>

#include "twain/connection/grec.h"

namespace korvel::engine {

// The held manager, taken into the record at state 3; false when none is held.
bool TakeHeldManager(TGrec& grec);
// Keeps the record's open manager for the next operation when the program
// asks for it; the record drops to state 2. False when it is to be closed.
bool KeepManager(TGrec& grec);
// The held source, taken into the record at state 4 when it is the one named
// (an empty name: whichever is held). A held source of another name is
// closed first. False when none is taken.
bool TakeHeldSource(TGrec& grec, const std::string& name);
// Keeps the record's open source as KeepManager keeps the manager; the record
// drops to state 3.
bool KeepSource(TGrec& grec);
// Whether a manager is held, so the library and the proxy window must stay.
bool SessionHeld(const TKVTwainShared& shared);
// Closes the held source and manager, on a record with the manager's entry point.
void CloseHeldSession(TGrec& grec);

}  // namespace korvel::engine
