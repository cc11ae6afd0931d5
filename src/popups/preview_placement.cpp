#include "popups/preview_placement.h"

#include <algorithm>

namespace nimbrel {

QPoint preview_position(const QPoint& anchor, int popup_width, int panel_height,
                        const QRect& screen)
{
    int x = anchor.x() + PREVIEW_GAP;
    if (x + popup_width > screen.right())
        x = anchor.x() - 2 * popup_width - 2 * PREVIEW_GAP;
    const int y = std::max(screen.top(), std::min(anchor.y(), screen.bottom() - panel_height));
    return {x, y};
}

}  // namespace nimbrel
