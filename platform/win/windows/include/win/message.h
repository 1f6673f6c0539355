/* The message queue: the system's, with the layer's toolkit pump. */
#ifndef KORVEL_WIN_MESSAGE_H
#define KORVEL_WIN_MESSAGE_H

#include <windows.h>

#include "win/types.h"

/* Work to be done each time the calling thread's loop waits for messages:
   pump is called with mayBlock set once the queue is empty. Windows needs
   no wake: posting a message ends the wait itself; wake is never called. */
typedef struct KorvelMessagePump {
  void (*pump)(void* context, BOOL mayBlock);
  void (*wake)(void* context);
} KorvelMessagePump;

/* Installs (or with null removes) the pump of the calling thread. */
KORVEL_WIN_API void KorvelSetMessagePump(const KorvelMessagePump* pump, void* context);
/* Dispatches the queued messages once, without waiting and without the pump. */
KORVEL_WIN_API void KorvelProcessPendingMessages(void);

#endif
