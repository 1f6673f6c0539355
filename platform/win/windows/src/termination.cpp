/*
 * Both calls ignore their arguments and share no state.
 */
#include "win/termination.h"

// Every path, even null, yields 0.
int KorvelRemoveAtTermination(LPCSTR /*path*/) { return 0; }

void KorvelForgetAtTermination(int /*mark*/) {}
