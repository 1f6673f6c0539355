/*
 * Sets monitor layouts with KorvelSetMonitors and checks which monitor a point, a rectangle or a
 * window belongs to, and what the screen metrics say. The first monitor of a layout acts as the
 * primary one and gives the metrics. The layout is shared by the process, so TearDown puts back
 * the single screen that the first test expects as the default.
 */
#include "win/monitor.h"

#include <gtest/gtest.h>

#include "win/window.h"

namespace {

MONITORINFO infoOf(HMONITOR monitor) {
  MONITORINFO info{};
  // The size has to be set before the call, since a record that is too short is refused.
  info.cbSize = sizeof info;
  EXPECT_TRUE(GetMonitorInfoA(monitor, &info));
  return info;
}

class Monitors : public ::testing::Test {
 protected:
  void TearDown() override {
    const RECT screen{0, 0, 1920, 1080};
    KorvelSetMonitors(&screen, nullptr, 1);
  }
};

TEST_F(Monitors, DefaultIsOnePrimaryFullHdScreen) {
  const MONITORINFO info = infoOf(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL));
  EXPECT_EQ(info.rcMonitor.right, 1920);
  EXPECT_EQ(info.rcMonitor.bottom, 1080);
  EXPECT_EQ(info.rcWork.bottom, 1080);
  EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

TEST_F(Monitors, RectangleBelongsToTheMonitorItOverlapsMost) {
  const RECT bounds[] = {{0, 0, 1000, 800}, {1000, 0, 2000, 800}};
  const RECT work[] = {{0, 0, 1000, 760}, {1000, 0, 2000, 800}};
  KorvelSetMonitors(bounds, work, 2);
  // The rectangle is 400 wide and crosses x = 1000: 100 of it lie on the left monitor and 300 on
  // the right, so the right one wins.
  const RECT mostlyRight{900, 100, 1300, 300};
  const MONITORINFO right = infoOf(MonitorFromRect(&mostlyRight, MONITOR_DEFAULTTONULL));
  EXPECT_EQ(right.rcMonitor.left, 1000);
  EXPECT_EQ(right.dwFlags, 0u);
  EXPECT_EQ(infoOf(MonitorFromPoint(POINT{5, 5}, MONITOR_DEFAULTTONULL)).rcWork.bottom, 760);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1000);
}

TEST_F(Monitors, OutsideEveryMonitorFollowsTheFlags) {
  const RECT bounds[] = {{0, 0, 1000, 800}, {1000, 0, 2000, 800}};
  KorvelSetMonitors(bounds, nullptr, 2);
  // x = 5000 is 3000 beyond the right monitor and 4000 beyond the left, so the nearest is the
  // second.
  const POINT farRight{5000, 10};
  EXPECT_EQ(MonitorFromPoint(farRight, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(infoOf(MonitorFromPoint(farRight, MONITOR_DEFAULTTOPRIMARY)).rcMonitor.left, 0);
  EXPECT_EQ(infoOf(MonitorFromPoint(farRight, MONITOR_DEFAULTTONEAREST)).rcMonitor.left, 1000);
}

TEST_F(Monitors, WindowIsOnTheMonitorOfItsRectangle) {
  const RECT bounds[] = {{0, 0, 1000, 800}, {1000, 0, 2000, 800}};
  KorvelSetMonitors(bounds, nullptr, 2);
  HWND hwnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, 1200, 100, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(infoOf(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL)).rcMonitor.left, 1000);
  DestroyWindow(hwnd);
}

TEST_F(Monitors, StaleHandleOrShortRecordIsRefused) {
  HMONITOR old = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  const RECT bounds{0, 0, 800, 600};
  // A new layout makes earlier handles stale, so a handle must not be kept across this call.
  KorvelSetMonitors(&bounds, nullptr, 1);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  EXPECT_FALSE(GetMonitorInfoA(old, &info));
  info.cbSize = sizeof info - 1;
  // Uses a current handle, so the size, one byte short, is the only reason to refuse.
  EXPECT_FALSE(GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
}

}  // namespace
