// The image layout frame of the open source.
#include "twain/capabilities/capability_primitives.h"
#include "twain/capabilities/fix32.h"
#include "twain/connection/connection.h"
#include "twain/connection/trace_log.h"

// When the source refuses the request the four outputs keep the values the caller passed in, so a
// caller tells the two outcomes apart by g.rc.
void GetAcquireFrame(TGrec& g, double& left, double& top, double& right, double& bottom) {
  KVTW_Log("GetAcquireFrame", "begin");
  twain::TW_IMAGELAYOUT layout{};
  if (!KVTW_DS(g, twain::DG_IMAGE, twain::DAT_IMAGELAYOUT, twain::MSG_GET, &layout)) {
    KVTW_Log("GetAcquireFrame", "FAILED!");
    return;
  }
  left = DoubleFromFIX32(layout.Frame.Left);
  top = DoubleFromFIX32(layout.Frame.Top);
  right = DoubleFromFIX32(layout.Frame.Right);
  bottom = DoubleFromFIX32(layout.Frame.Bottom);
  KVTW_Log("GetAcquireFrame", "Ok");
}

// Edges go out in the order and unit given, without a check that left lies before right. The other
// members of the layout stay zero from the initializer.
void SetAcquireFrame(TGrec& g, double left, double top, double right, double bottom) {
  KVTW_Log("SetAcquireFrame", "begin");
  twain::TW_IMAGELAYOUT layout{};
  layout.Frame.Left = DoubleToFIX32(left);
  layout.Frame.Top = DoubleToFIX32(top);
  layout.Frame.Right = DoubleToFIX32(right);
  layout.Frame.Bottom = DoubleToFIX32(bottom);
  // The result is not returned, so it must be read from g.rc before another request replaces it.
  KVTW_DS(g, twain::DG_IMAGE, twain::DAT_IMAGELAYOUT, twain::MSG_SET, &layout);
  KVTW_Log("SetAcquireFrame", "end");
}
