/* Windows: a per-process registry of window records. A window backing a
   real widget has a backend that the registry calls. */
#ifndef KORVEL_WIN_WINDOW_H
#define KORVEL_WIN_WINDOW_H

#include "win/types.h"

typedef LRESULT (*WNDPROC)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
typedef BOOL (*WNDENUMPROC)(HWND hwnd, LPARAM lParam);

typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HANDLE hIcon;
  HANDLE hCursor;
  HANDLE hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA;

#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_TOOLWINDOW 0x00000080u

#define CW_USEDEFAULT ((int)0x80000000)
#define HWND_MESSAGE ((HWND)(intptr_t)-3)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
#define GW_OWNER 4

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SHOWWINDOW 0x0018
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_USER 0x0400
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WM_APP 0x8000

/* lParam of WM_CREATE. */
typedef struct tagCREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA;

/* A class name may also be given as its atom (a value below 0x10000). */
WINAPI_EXPORT ATOM RegisterClassA(const WNDCLASSA* wc);
WINAPI_EXPORT BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
/* "STATIC" is built in. A registered message is 0xC000 or above. */
WINAPI_EXPORT UINT RegisterWindowMessageA(LPCSTR name);

WINAPI_EXPORT HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style,
                                   int x, int y, int width, int height, HWND parent, HMENU menu,
                                   HINSTANCE instance, LPVOID param);
/* Only on the window's own thread. Owned windows go first, then WM_DESTROY,
   then the child windows, then WM_NCDESTROY. */
WINAPI_EXPORT BOOL DestroyWindow(HWND hwnd);
WINAPI_EXPORT BOOL IsWindow(HWND hwnd);
/* Returns whether the window was disabled before. */
WINAPI_EXPORT BOOL EnableWindow(HWND hwnd, BOOL enable);
WINAPI_EXPORT BOOL IsWindowEnabled(HWND hwnd);
/* Returns whether the window was visible before. Showing a top-level window
   with SW_SHOW or SW_SHOWNORMAL also activates it (SetActiveWindow). */
WINAPI_EXPORT BOOL ShowWindow(HWND hwnd, int cmd);
WINAPI_EXPORT BOOL IsWindowVisible(HWND hwnd);
WINAPI_EXPORT HWND GetActiveWindow(void);
/* Raises the CBT activation notice first; returns the previously active window. */
WINAPI_EXPORT HWND SetActiveWindow(HWND hwnd);
/* The keyboard focus of the calling thread. SetFocus activates the window's
   top-level window first and returns the window that had the focus; a
   window of another thread is refused. SetFocus(NULL) only clears it. */
WINAPI_EXPORT HWND GetFocus(void);
WINAPI_EXPORT HWND SetFocus(HWND hwnd);
WINAPI_EXPORT BOOL GetWindowRect(HWND hwnd, RECT* rect);
/* Rectangles of child windows are relative to the parent. SetWindowPos
   moves, sizes, shows or hides; it never activates, nor changes the Z order. */
WINAPI_EXPORT BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                                UINT flags);
WINAPI_EXPORT HWND GetParent(HWND hwnd);
WINAPI_EXPORT HWND GetWindow(HWND hwnd, UINT cmd);
WINAPI_EXPORT int GetWindowTextA(HWND hwnd, LPSTR buf, int size);
WINAPI_EXPORT BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
WINAPI_EXPORT int GetClassNameA(HWND hwnd, LPSTR buf, int size);
WINAPI_EXPORT LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
WINAPI_EXPORT LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
WINAPI_EXPORT BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
WINAPI_EXPORT DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
WINAPI_EXPORT DWORD GetCurrentThreadId(void);

/* Calls the window procedure at once, on the calling thread. */
WINAPI_EXPORT LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam,
                                      LPARAM lParam);

/* Backend of a window that stands for a real widget. Every member may be
   null. The registry calls it after updating its own record; `move` gets
   the rectangle as SetWindowPos takes it. `destroyed` is called once the
   handle is no longer a window. */
typedef struct KorvelWindowBackend {
  void (*enable)(void* context, BOOL enabled);
  void (*show)(void* context, BOOL visible);
  void (*move)(void* context, const RECT* rect);
  void (*activate)(void* context);
  void (*destroyed)(void* context);
  void (*focus)(void* context);
} KorvelWindowBackend;

WINAPI_EXPORT BOOL KorvelAttachWindowBackend(HWND hwnd, const KorvelWindowBackend* backend,
                                             void* context);
/* The widget reports what the user or the toolkit changed, so that the
   registry follows; the backend is not called back. */
WINAPI_EXPORT void KorvelNotifyWindowRect(HWND hwnd, const RECT* rect);
WINAPI_EXPORT void KorvelNotifyWindowActive(HWND hwnd);
/* A null window: the focus went to no window of the calling thread. */
WINAPI_EXPORT void KorvelNotifyWindowFocus(HWND hwnd);
WINAPI_EXPORT void KorvelNotifyWindowVisible(HWND hwnd, BOOL visible);
WINAPI_EXPORT void KorvelNotifyWindowEnabled(HWND hwnd, BOOL enabled);

#endif
