// The progress record passed by pointer into an acquisition.
#pragma once

#include <cstdint>
#include <functional>

// Sender and a percentage.
using TKVProgressEvent = std::function<void(void* Sender, int32_t per)>;

struct TProgressRec {
  TKVProgressEvent OnProgress;
  void* Sender = nullptr;
  double val = 0;
  double tot = 0;
  double per1 = 0;  // percent per image row
  double per2 = 0;
  bool* Aborting = nullptr;  // the caller's abort flag, or none
};
using PProgressRec = TProgressRec*;
