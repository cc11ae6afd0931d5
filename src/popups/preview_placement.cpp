/*
 * Computes where preview windows go on screen: beside a panel with a fallback to its left, clamped
 * into a monitor's free area, and which monitor's area applies to a given point.
 */
#include "popups/preview_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace nimbrel {

QPoint preview_position(const QPoint& anchor, int popup_width, int panel_height,
                        const QRect& screen)
{
    int x = anchor.x() + PREVIEW_GAP;
    if (x + popup_width > screen.right())
        x = std::max(screen.left(), anchor.x() - 2 * popup_width - 2 * PREVIEW_GAP);
    const int y = std::max(screen.top(), std::min(anchor.y(), screen.bottom() - panel_height));
    return {x, y};
}

QPoint keep_on_screen(const QRect& popup, const QRect& screen)
{
    // QRect::right() is left + width − 1, hence the +1; the outer max makes the left/top edge win
    // when the popup is larger than the screen.
    const int x = std::max(screen.left(), std::min(popup.left(), screen.right() + 1 - popup.width()));
    const int y = std::max(screen.top(), std::min(popup.top(), screen.bottom() + 1 - popup.height()));
    return {x, y};
}

QRect screen_area_at(const QPoint& point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(point, QSize(1, 1));
}

}  // namespace nimbrel
