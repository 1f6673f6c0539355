// "Scanner settings...": the selected scanner's own dialog for its settings
// only, and the block it gives kept for that scanner's later previews and
// framed scans, also in later runs.
#pragma once

#include "rtl/component.h"

class TKVTwainParams;

namespace korvel::app {

// The dialog of the source selected in `selected`, over owner's window. OK
// keeps the source's block and hands it to `selected`; Cancel, a source
// that gives no block and a refused dialog keep nothing, silently.
void EditScannerSettings(TKVTwainParams& selected, TComponent* owner);

// Puts the block kept for params' selected source into params, so that the
// engine hands it to the source whenever it opens it; capabilities read
// with another block are read again.
void UseKeptSettings(TKVTwainParams& params);

// Empties params' block, so that no block of one source reaches another
// while a source is being chosen.
void ForgetSettings(TKVTwainParams& params);

}  // namespace korvel::app
