/* The floating-point exception mask: the processor's real state (x87
   control word and SSE MXCSR), with the Windows _controlfp bit values. A
   set bit masks the exception. */
#ifndef KORVEL_WIN_FPU_H
#define KORVEL_WIN_FPU_H

#include "win/types.h"

#define _EM_INEXACT 0x00000001u
#define _EM_UNDERFLOW 0x00000002u
#define _EM_OVERFLOW 0x00000004u
#define _EM_ZERODIVIDE 0x00000008u
#define _EM_INVALID 0x00000010u
#define _EM_DENORMAL 0x00080000u
#define _MCW_EM 0x0008001Fu

/* Changes the bits of `mask` to those of `newValue`; returns the control
   word after the change (mask 0 only reads it). */
WINAPI_EXPORT unsigned int _controlfp(unsigned int newValue, unsigned int mask);

#endif
