// The modeless acquisition: the source's own dialog stays open while the
// application's ordinary message loop runs; its notices reach the engine
// through the hidden window of TKVProxyWin.
#pragma once

#include "image/io_params.h"
#include "image/multi_callback.h"
#include "twain/connection/grec.h"

class TKVTwainParams;

// Opens the source with its dialog and returns the acquisition's record,
// or null when a step fails (the close callback has then already been
// called once). Every image goes to OnGetImage; OnClose is called once when
// the acquisition has ended and its record is freed. View is the owner's
// and not used here.
PGrec KVTWAINAcquireOpen(TKVTwainParams& TWParams, PKVTwainShared TwainShared, TIOParams* IOParams,
                         const TKVTWCloseCallBack& OnClose, const TKVMultiCallBack& OnGetImage,
                         void* View, bool NativePixelFormat);
// Ends an open acquisition from the application side; grec is null after.
void KVTWAINAcquireClose(PGrec& grec);
// The common shut-down: back to state 1, the record freed, the close
// callback called; grec is null after.
void _KVTWAINAcquireClose(PGrec& grec);
