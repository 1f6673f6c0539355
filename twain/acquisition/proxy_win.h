// The hidden window of a modeless acquisition: its window procedure offers
// every message it receives to the source.
#pragma once

#include "twain/connection/grec.h"
#include "win/types.h"

class TKVProxyWin {
 public:
  // Owns xgrec from here on; creates the hidden window.
  explicit TKVProxyWin(PGrec xgrec);
  // Shuts the acquisition down (_KVTWAINAcquireClose), which frees the
  // record and calls its close callback, then destroys the window.
  ~TKVProxyWin();
  TKVProxyWin(const TKVProxyWin&) = delete;
  TKVProxyWin& operator=(const TKVProxyWin&) = delete;

  // May destroy this object (a close request of the source): nothing of it
  // is touched afterwards.
  LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam);

  // A close request that arrived while a transfer was being handled; acted
  // on once the transfer is over.
  void RequestClose() { fCloseRequested = true; }
  bool CloseRequested() const { return fCloseRequested; }

  PGrec grec;
  HWND handle = nullptr;

 private:
  bool fCloseRequested = false;
};

// Destroys the record's proxy window object (clearing the field first),
// which ends the modeless acquisition and frees the record.
void FreeProxyWin(TGrec& grec);
