/*
 * Pure geometry for the panel: choosing a monitor for a point, finding which of a monitor's edges
 * border no other monitor, and placing, sizing and clamping the panel's container. Every function
 * works on the plain Rect, Point and Monitor values, so callers convert from Qt first, and results
 * refer back only by pointer into the list they were given.
 */
#include "panel/panel_geometry.h"

#include <algorithm>
#include <climits>

namespace nimbrel {

namespace {
// Both placement clamps add this to the container's width or height, so that the shadow margin
// also stays on the screen.
constexpr int SHADOW_SPAN = 32;  // the transparent margin on both sides of the container

// How far `p` lies outside `rect` (0 inside), counted along both axes.
long distance(const Rect& rect, Point p)
{
    const long dx = p.x < rect.left ? rect.left - p.x : (p.x > rect.right() ? p.x - rect.right() : 0);
    const long dy = p.y < rect.top ? rect.top - p.y : (p.y > rect.bottom() ? p.y - rect.bottom() : 0);
    // Squared, which keeps the sum in integers and still orders monitors the same way the true
    // distance would.
    return dx * dx + dy * dy;
}

// Whether the spans [a0, a1] and [b0, b1] share a pixel.
bool overlap(int a0, int a1, int b0, int b1)
{
    return a0 <= b1 && b0 <= a1;
}
}  // namespace

const Monitor* monitor_at(const Monitors& monitors, Point p)
{
    const Monitor* best = nullptr;
    long best_distance = LONG_MAX;
    for (const Monitor& monitor : monitors) {
        const long d = distance(monitor.full, p);
        // Strictly less: a point inside several monitors (mirrors) takes the first of them, since
        // each gives 0.
        if (d < best_distance) {
            best = &monitor;
            best_distance = d;
        }
    }
    return best;
}

const Monitor* primary_monitor(const Monitors& monitors)
{
    for (const Monitor& monitor : monitors)
        if (monitor.primary)
            return &monitor;
    return monitors.empty() ? nullptr : &monitors.front();
}

const Monitor* find_monitor(const Monitors& monitors, const std::string& name)
{
    for (const Monitor& monitor : monitors)
        if (monitor.name == name)
            return &monitor;
    return nullptr;
}

OuterEdges outer_edges(const Monitors& monitors, const Monitor& monitor)
{
    const Rect& m = monitor.full;
    OuterEdges edges;
    for (const Monitor& other : monitors) {
        const Rect& o = other.full;
        if (&other == &monitor || (o.left == m.left && o.top == m.top && o.width == m.width &&
                                   o.height == m.height))
            continue;  // itself, or a mirror of it
        const bool beside = overlap(o.top, o.bottom(), m.top, m.bottom());
        // Touching counts as beside: with m at left 1920 and o spanning 0..1919, o.right() is 1919
        // = m.left − 1, so m's left edge is not outer.
        if (beside && o.left < m.left && o.right() >= m.left - 1)
            edges.left = false;
        if (beside && o.right() > m.right() && o.left <= m.right() + 1)
            edges.right = false;
        if (overlap(o.left, o.right(), m.left, m.right()) && o.top < m.top &&
            o.bottom() >= m.top - 1)
            edges.top = false;
    }
    return edges;
}

Point summon_position(Point pointer, int w, int h, const Rect& screen)
{
    // Example: pointer (1600, 500), w 580, h 680 on a screen whose right() is 1919 gives x 1612, y
    // 160; 1612 + 580 + 32 exceeds 1919, so the container flips to the pointer's left at 1600 −
    // 580 − 32 − 12 = 976.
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
    // At zoom 0.7 the small base gives 7, which is lifted to 8.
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
