/*
 * Saves the floating-point exception mask, masks all exceptions and restores the saved mask when
 * the guard goes out of scope.
 */
#include "twain/connection/fp_guard.h"

#include "win/fpu.h"

TKVFPExceptionsDisabler::TKVFPExceptionsDisabler() : fSavedMask(_controlfp(0, 0) & _MCW_EM) {
  _controlfp(_MCW_EM, _MCW_EM);
}

TKVFPExceptionsDisabler::~TKVFPExceptionsDisabler() { _controlfp(fSavedMask, _MCW_EM); }
