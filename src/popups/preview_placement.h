#pragma once

#include <QPoint>
#include <QRect>

namespace nimbrel {

// The gap between the panel's right edge and the side panel's window.
inline constexpr int PREVIEW_GAP = 6;

// Where the side panel's window goes beside a panel whose visible top-right corner is the global
// point `anchor` and whose visible height is `panel_height` (also the window's height).
// Right of the panel when it fits on `screen`; otherwise at anchor x − 2 × `popup_width` − 12,
// over the panel's left part. Vertically held inside the screen.
QPoint preview_position(const QPoint& anchor, int popup_width, int panel_height,
                        const QRect& screen);

}  // namespace nimbrel
