// The modal acquisition: one call from loading the manager to the image.
#pragma once

#include "image/bitmap.h"
#include "image/io_params.h"
#include "image/multi_callback.h"
#include "image/progress.h"
#include "twain/connection/grec.h"
#include "win/types.h"

class TKVTwainParams;

// Runs the whole conversation with the selected source and returns whether
// an image was obtained (in settings-only mode: whether the user confirmed
// the dialog). A single-image run needs DestBitmap and DestIOParams; a
// multi-image run (Multi) hands every image to OnGetImage instead. Aborting
// is tested by the multi-image transfer only. False at once while another
// engine operation runs.
bool KVTW_Acquire(TKVBitmap* DestBitmap, bool Multi, TKVTwainParams& TWParams,
                  const TKVMultiCallBack& OnGetImage, TIOParams* DestIOParams,
                  PProgressRec Progress, PKVTwainShared TwainShared, HWND CallingWnd,
                  bool NativePixelFormat, bool* Aborting);
