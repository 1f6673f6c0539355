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

/* lParam of HCBT_CREATEWND; wParam is the new window. A nonzero hook
   result prevents the creation. */
struct tagCREATESTRUCTA;
typedef struct tagCBT_CREATEWNDA {
  struct tagCREATESTRUCTA* lpcs;
  HWND hwndInsertAfter;
} CBT_CREATEWNDA;

/* HCBT_DESTROYWND: wParam is the window; a nonzero result keeps it. */

/* Only WH_CBT. threadId 0 hooks every thread. The newest hook is called
   first; each hook passes the notice on with CallNextHookEx. */
WINAPI_EXPORT HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
WINAPI_EXPORT LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT BOOL UnhookWindowsHookEx(HHOOK hook);

#endif
