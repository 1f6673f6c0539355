// The manager-level steps every engine operation is made of: the operation
// record, loading the manager library, the proxy window, the two call
// wrappers, opening and closing the manager, and the source selection dialog.
#pragma once

#include <cstdint>
#include <string>

#include "twain/connection/grec.h"
#include "win/types.h"

// Prepares the record for a new operation, with the default application
// identity.
void KVTW_InitGrec(TGrec& grec);
// The application identity of TWParams, each text cut to 33 characters.
void KVTW_SetAppIdentity(TGrec& grec);

// True when the manager's entry point is available (state 2 or above).
bool KVTW_LoadSourceManager(TGrec& grec);
// True when the record is back at state 1. With release set the library of
// the shared record is freed; otherwise it stays there for later operations.
bool KVTW_UnloadSourceManager(TGrec& grec, bool release);

// The proxy window of the shared record, created when there is none.
HWND CreateProxyWindow(TGrec& grec);
void DestroyProxyWindow(TGrec& grec, bool destroy);

// A request to the manager itself; true on TWRC_SUCCESS. Exceptions of the
// call are dropped.
bool KVTW_Mgr(TGrec& grec, uint32_t DG, uint16_t DAT, uint16_t MSG, void* pData);
// A request to the open source; true on TWRC_SUCCESS. Exceptions of the call
// are traced and mark driverException.
bool KVTW_DS(TGrec& grec, uint32_t DG, uint16_t DAT, uint16_t MSG, void* pData);

// True when state 3 or above is reached. The standard manager is asked for
// TWAIN 2; when it agrees, the record takes its memory functions.
bool KVTW_OpenSourceManager(TGrec& grec, HWND parent);
// On the TWAIN 2 road, for the source just opened (state 4): the engine's
// callback, whose notices come through the engine's message loop. Logged only
// when it fails; without the road nothing is sent.
void KVTW_RegisterCallback(TGrec& grec);
// True when the record is below state 3.
bool KVTW_CloseSourceManager(TGrec& grec, HWND parent);

// Runs the manager's selection dialog; true when the user chose a source,
// whose name goes to name. With raise set, a manager that cannot be opened
// raises EKVException "Twain device not found!".
bool KVTW_SelectSource(std::string& name, PKVTwainShared twainShared, HWND callingWnd, bool raise);

namespace korvel::engine {

// The manager library's path in the Windows directory dir (not empty).
std::string ManagerLibraryPath(const std::string& dir);

}  // namespace korvel::engine
