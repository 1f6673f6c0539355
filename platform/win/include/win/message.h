/* The per-thread message queue. While GetMessage waits it lets a GUI
   toolkit process its own events through the pump of the thread. */
#ifndef KORVEL_WIN_MESSAGE_H
#define KORVEL_WIN_MESSAGE_H

#include "win/types.h"

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG;

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

/* 0 on WM_QUIT, -1 on error, nonzero otherwise. */
WINAPI_EXPORT BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
WINAPI_EXPORT BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
WINAPI_EXPORT BOOL TranslateMessage(const MSG* msg);
WINAPI_EXPORT LRESULT DispatchMessageA(const MSG* msg);
/* Posts to the queue of the window's thread; wakes a waiting GetMessage. */
WINAPI_EXPORT BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT void PostQuitMessage(int exitCode);
WINAPI_EXPORT void Sleep(DWORD milliseconds);

/* A GUI toolkit's event processing for the calling thread: pump processes
   the toolkit's pending events, waiting for at least one when mayBlock is
   set; wake may be called from any thread to end such a wait. A wake that
   comes before the wait begins must end the next wait at once (as Qt's
   event dispatcher does). wake runs under the queue's lock and must not
   call back into this layer. PeekMessage does not pump. */
typedef struct KorvelMessagePump {
  void (*pump)(void* context, BOOL mayBlock);
  void (*wake)(void* context);
} KorvelMessagePump;

/* Installs (or with null removes) the pump of the calling thread. */
WINAPI_EXPORT void KorvelSetMessagePump(const KorvelMessagePump* pump, void* context);
/* Processes the toolkit's pending events and dispatches the queued messages
   once, without waiting. */
WINAPI_EXPORT void KorvelProcessPendingMessages(void);

#endif
