/* Files that must not outlive a process ended by a termination signal at
   once. Windows has no such signals here: nothing is held. */
#ifndef KORVEL_WIN_TERMINATION_H
#define KORVEL_WIN_TERMINATION_H

#include "win/types.h"

KORVEL_WIN_API int KorvelRemoveAtTermination(LPCSTR path);
KORVEL_WIN_API void KorvelForgetAtTermination(int mark);

#endif
