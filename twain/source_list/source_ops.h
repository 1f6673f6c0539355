// Source-level steps: the source list and default source, the release of the
// shared resources, opening, closing and disabling a source, the record of
// the first failure, and the source's own settings.
#pragma once

#include <cstdint>
#include <string>

#include "twain/connection/grec.h"
#include "twain/source_list/source_selection.h"
#include "win/types.h"

// Fills list with the sources that carry a name; true when the manager could
// be opened. Another running operation leaves the list untouched.
bool KVTW_GetSourceList(TKVSourceList& list, PKVTwainShared twainShared, HWND callingWnd);
// The manager's default source; empty when it cannot be asked.
void KVTW_GetDefaultSourceName(PKVTwainShared twainShared, HWND callingWnd, std::string& name);
// Destroys the proxy window and frees the manager library of the record.
void KVTW_FreeResources(PKVTwainShared twainShared, HWND callingWnd);

// The source selected in TWParams (the default source for an empty name);
// true when state 4 is reached.
bool KVTW_OpenSource(TGrec& grec);
// Disables first when needed; true when the record is below state 4.
bool KVTW_CloseSource(TGrec& grec);
// True when the record is below state 5.
bool KVTW_DisableSource(TGrec& grec);

void KVTW_ClearErrorDetail(TGrec& grec);
// The condition code of the source (state 4 and above) or of the manager
// (state 3); 11 below state 3, 1 when the status request fails.
uint16_t KVTW_GetConditionCode(TGrec& grec);
// Only the first failure of an operation stays recorded.
void KVTW_SetErrorDetail(TGrec& grec, ErrorDetail detail);

// The source's settings into TWParams' SourceSettings, and back to the source.
void KVTW_GetCustomDSData(TGrec& grec);
void KVTW_SetCustomDSData(TGrec& grec);

namespace korvel::engine {

// Enables again the windows of WindowList that still exist and empties it.
void EnableWindowList(TGrec& grec);

}  // namespace korvel::engine
