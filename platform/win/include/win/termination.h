/* SIGINT and SIGTERM: a request to end for programs on the engine without a
   GUI, and files that must not outlive a process ended by one at once. */
#ifndef KORVEL_WIN_TERMINATION_H
#define KORVEL_WIN_TERMINATION_H

#include "win/types.h"

/* From now on the first SIGINT or SIGTERM posts WM_QUIT to the calling
   thread, so the engine's loop ends a scan the ordinary way (a transfer in
   progress finishes, its file is removed, the source is disabled and
   closed); a second one ends the process at once (KorvelEndAtOnce). Only the
   first call installs anything. FALSE when the signals cannot be taken. */
WINAPI_EXPORT BOOL KorvelQuitOnTerminationSignals(void);
/* The signal that asked to end, 0 while none did. */
WINAPI_EXPORT int KorvelTerminationSignal(void);

/* The file is removed should KorvelEndAtOnce end the process before
   KorvelForgetAtTermination is called with the mark returned here; 0 when no
   more files can be held. */
WINAPI_EXPORT int KorvelRemoveAtTermination(LPCSTR path);
WINAPI_EXPORT void KorvelForgetAtTermination(int mark);
/* Async-signal-safe, for the handlers of termination signals: removes those
   files and ends the process by the signal's default action. */
WINAPI_EXPORT void KorvelEndAtOnce(int signal);
/* Async-signal-safe: from now on SIGINT and SIGTERM end the process at once
   (KorvelEndAtOnce). */
WINAPI_EXPORT void KorvelEndAtOnceOnTerminationSignals(void);

#endif
