// The frame of one guarded engine operation around IsInsideTwain.
#pragma once

#include "twain/connection/grec.h"

namespace korvel::engine {

// Sets IsInsideTwain for its lifetime and notes the release option; on every
// way out it makes the record's activeWnd active again and clears the flag.
// Construct it only after IsInsideTwain was found clear.
class TOperationGuard {
 public:
  explicit TOperationGuard(const TGrec& grec);
  ~TOperationGuard();
  TOperationGuard(const TOperationGuard&) = delete;
  TOperationGuard& operator=(const TOperationGuard&) = delete;

  // kvtcReleaseTwainResources as it was when the operation began.
  bool Release() const { return fRelease; }

 private:
  const TGrec& fGrec;
  bool fRelease;
};

// Whether another guarded operation is running.
bool InsideTwain();

}  // namespace korvel::engine
