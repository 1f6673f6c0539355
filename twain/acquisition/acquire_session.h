// The TWAIN states of one modal acquisition: up from state 1 to the enabled
// source, and on every way out back down to state 1.
#pragma once

#include "twain/connection/grec.h"

namespace korvel::engine {

class TAcquireSession {
 public:
  TAcquireSession(TGrec& grec, bool release) : g(grec), fRelease(release) {}
  // A way out by an exception walks down here; the exception stays the
  // caller's, whatever the walk-down meets.
  ~TAcquireSession();
  TAcquireSession(const TAcquireSession&) = delete;
  TAcquireSession& operator=(const TAcquireSession&) = delete;

  // Proxy window, manager library, manager, source, parameters, enabling;
  // false at the first step that fails.
  bool OpenAndEnable();
  // Ends pending transfers, disables and closes the source, closes and keeps
  // or unloads the manager, keeps or destroys the proxy window: the way
  // opened, or what of it was reached.
  void Close();

 private:
  TGrec& g;
  bool fRelease;
  bool fOpening = false;
  bool fEnabled = false;
  bool fClosed = false;
};

}  // namespace korvel::engine
