/* Monitors. Without a GUI backend there is one primary monitor of
   1920 x 1080; a backend (or a test) may set the real ones. */
#ifndef KORVEL_WIN_MONITOR_H
#define KORVEL_WIN_MONITOR_H

#include "win/types.h"

#define MONITOR_DEFAULTTONULL 0x0
#define MONITOR_DEFAULTTOPRIMARY 0x1
#define MONITOR_DEFAULTTONEAREST 0x2
#define MONITORINFOF_PRIMARY 0x1

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

typedef struct tagMONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
} MONITORINFO;

WINAPI_EXPORT HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
WINAPI_EXPORT HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
WINAPI_EXPORT HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
WINAPI_EXPORT BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);
WINAPI_EXPORT int GetSystemMetrics(int index);

/* Replaces the monitor list; the first is the primary one. */
WINAPI_EXPORT void KorvelSetMonitors(const RECT* bounds, const RECT* work, int count);

#endif
