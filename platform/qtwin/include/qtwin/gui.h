// The running GUI as a library loaded into the application sees it.
#pragma once

#include <QWidget>

#include "win/types.h"

namespace korvel::qtwin {

// A widget that stands for a platform window keeps the handle under this
// dynamic property (as an unsigned number).
inline constexpr char kWindowHandleProperty[] = "korvelWindowHandle";

// The process runs a GUI application: the toolkit's application object is a
// QApplication (not a console one).
bool GuiRunning();

// The top-level widget of the first window up the parents and owners of
// hwnd (hwnd itself first) that a widget stands for; null when none does.
QWidget* WidgetWindowOf(HWND hwnd);

}  // namespace korvel::qtwin
