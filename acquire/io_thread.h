// A worker thread of an I/O component, running one of its operations.
#pragma once

class TKorvelIO;

class TKVIOThread {
 public:
  // Starts a thread that runs owner.Acquire(bResetParams). Any error there
  // becomes owner.Aborting; the owner's finish event is set when its last
  // worker thread ends.
  static void CreateAcquire(TKorvelIO& owner, bool bResetParams);
};
