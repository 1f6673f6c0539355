// The multi-image transfer: every pending image, each in a new container,
// handed to the acquisition's callback.
#pragma once

#include "twain/connection/grec.h"
#include "win/message.h"

// Transfers one image after another while the source reports pending
// transfers. Each image is freed as soon as the callback returns; its size,
// resolution and caption then go into IOParams (as the callback left it).
// Called by the message hook with nState 6; msg is the notice (unused).
void KVTW_XferReadyMulti(TGrec& grec, const MSG* msg);
