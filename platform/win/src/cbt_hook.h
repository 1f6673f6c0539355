// Raising a CBT notice to the hooks of the calling thread.
#ifndef KORVEL_WIN_CBT_HOOK_H
#define KORVEL_WIN_CBT_HOOK_H

#include "win/hook.h"

namespace korvel::win {

// Calls the newest hook; 0 when there is none.
LRESULT RaiseCbtHook(int code, WPARAM wParam, LPARAM lParam);

}  // namespace korvel::win

#endif
