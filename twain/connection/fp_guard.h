// Masks the floating-point exceptions while foreign code (the manager, a
// source) runs, and puts the previous mask back.
#pragma once

class TKVFPExceptionsDisabler {
 public:
  TKVFPExceptionsDisabler();
  ~TKVFPExceptionsDisabler();
  TKVFPExceptionsDisabler(const TKVFPExceptionsDisabler&) = delete;
  TKVFPExceptionsDisabler& operator=(const TKVFPExceptionsDisabler&) = delete;

 private:
  unsigned int fSavedMask;
};
