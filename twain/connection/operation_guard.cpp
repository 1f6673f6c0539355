/*
 * Brackets one TWAIN operation: the constructor raises the process-wide flag that InsideTwain
 * reports, and the destructor reactivates the window before clearing it. The record is kept by
 * reference and must outlive the guard.
 */
#include "twain/connection/operation_guard.h"

#include "twain/connection/global_settings.h"
#include "win/window.h"

namespace korvel::engine {

TOperationGuard::TOperationGuard(const TGrec& grec)
    : fGrec(grec),
      fRelease(KVGlobalSettings().TwainCompatibilityOptions().Contains(kvtcReleaseTwainResources)) {
  KVGlobalSettings().SetIsInsideTwain(true);
}

TOperationGuard::~TOperationGuard() {
  SetActiveWindow(fGrec.activeWnd);
  KVGlobalSettings().SetIsInsideTwain(false);
}

bool InsideTwain() { return KVGlobalSettings().IsInsideTwain(); }

}  // namespace korvel::engine
