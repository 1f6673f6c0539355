/* Window hooks: the CBT hook on the current thread. */
#ifndef KORVEL_WIN_HOOK_H
#define KORVEL_WIN_HOOK_H

#include "win/types.h"

typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

#define WH_CBT 5
#define HCBT_MOVESIZE 0
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5

/* lParam of HCBT_ACTIVATE; wParam is the window about to become active.
   A nonzero hook result prevents the activation. */
typedef struct tagCBTACTIVATESTRUCT {
  BOOL fMouse;
  HWND hWndActive;
} CBTACTIVATESTRUCT;

WINAPI_EXPORT HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module,
                                      DWORD threadId);
WINAPI_EXPORT LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT BOOL UnhookWindowsHookEx(HHOOK hook);

#endif
