#include "panel/panel_geometry.h"

#include <algorithm>

namespace nimbrel {

namespace {
constexpr int SHADOW_SPAN = 32;  // the transparent margin on both sides of the container
}

Point summon_position(Point pointer, int w, int h, const Rect& screen)
{
    int x = pointer.x + 12;
    // Floor division, so that odd heights and negative coordinates place the same way.
    int y = pointer.y - (h >= 0 ? h / 2 : -((-h + 1) / 2));
    if (x + w + SHADOW_SPAN > screen.right())
        x = pointer.x - w - SHADOW_SPAN - 12;
    if (x < screen.left)
        x = screen.left + 4;
    if (y < screen.top)
        y = screen.top + 4;
    if (y + h + SHADOW_SPAN > screen.bottom())
        y = screen.bottom() - h - SHADOW_SPAN - 4;
    return {x, y};
}

int font_point_size(double z, bool large_font)
{
    const double base = large_font ? 11.0 : 10.0;
    return std::max(8, static_cast<int>(base * z));
}

ZoomSizes zoom_sizes(double z, bool large_font)
{
    return {static_cast<int>(580.0 * z), static_cast<int>(680.0 * z), static_cast<int>(148.0 * z),
            font_point_size(z, large_font)};
}

Point hold_on_screen(const Rect& window, const Rect& screen)
{
    int x = window.left;
    int y = window.top;
    if (x + window.width > screen.right())
        x = screen.right() - window.width;
    if (y + window.height > screen.bottom())
        y = screen.bottom() - window.height;
    return {std::max(screen.left, x), std::max(screen.top, y)};
}

}  // namespace nimbrel
