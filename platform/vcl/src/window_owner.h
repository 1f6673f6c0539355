// A window kept above the window it was opened from: the window manager's
// transient-for hint, not a Qt parent (the owner is disabled while a modal
// window is open, and a Qt child would be disabled with it).
#pragma once

#include <QWidget>

namespace vcl {

// The window a modal window opens from: the active form's, else the
// toolkit's active window, else the main form's; null when there is none
// or only `window` itself.
QWidget* OpenerOf(const QWidget& window);

// Makes `window` a transient dialog of `owner` (nothing without an owner).
// Before the window is shown, so that the hint is there when it maps.
void KeepAbove(QWidget& window, QWidget* owner);

// Back to a window of its own.
void ReleaseOwner(QWidget& window);

}  // namespace vcl
