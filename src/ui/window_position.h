#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

namespace nimbrel {

// Start-up hands in the display server's answer to where a native window's own area is on the
// screen (the platform's window system). Without one, Qt's idea is taken as right.
void set_window_origin_probe(std::function<std::optional<QPoint>(WId)> probe);

// Qt places popups, menus and tool tips from where it believes their window is. On X11 that
// belief can be stale for the life of a window: when a window manager puts a freshly mapped
// window into its frame, Qt may read the window's place while the frame is still at the
// screen's corner and hear nothing later. Where the display server has `window` (a top-level
// window) elsewhere, Qt is told where it is, by moving it there (it does not move on screen).
void settle_window_position(QWidget* window);

}  // namespace nimbrel
