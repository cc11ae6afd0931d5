#pragma once

#include <QPoint>
#include <QRect>

namespace nimbrel {

// The gap between the panel's right edge and the side panel's window.
inline constexpr int PREVIEW_GAP = 6;

// Where the side panel's window goes beside a panel whose visible top-right corner is the global
// point `anchor` and whose visible height is `panel_height` (also the window's height).
// Right of the panel when it fits on `screen` (the free area of the panel's monitor); otherwise
// at anchor x − 2 × `popup_width` − 12, over the panel's left part. Held inside the screen:
// vertically, and on the left where the monitor is too narrow for either side.
QPoint preview_position(const QPoint& anchor, int popup_width, int panel_height,
                        const QRect& screen);

// Where a popup of rectangle `popup` moves so that it lies on `screen` (where it fits).
QPoint keep_on_screen(const QRect& popup, const QRect& screen);

// The free area of the monitor that holds `point` (of the primary monitor when none does).
QRect screen_area_at(const QPoint& point);

}  // namespace nimbrel
