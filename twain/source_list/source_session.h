// Opening and closing the selected source for one capability operation: proxy
// window, manager library, manager, source, and the way back.
#pragma once

#include "twain/connection/grec.h"

namespace korvel::engine {

// Reaches state 4; on failure undoes what it did and returns false.
bool OpenSessionSource(TGrec& g, bool release);
// Closes the source and the manager and releases by the release flag.
void CloseSessionSource(TGrec& g, bool release);

}  // namespace korvel::engine
