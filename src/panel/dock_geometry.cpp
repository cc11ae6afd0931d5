/*
 * Pure integer arithmetic for the panel's border resizing, sizing and docking: each function takes
 * Rect and Point values and returns new ones without keeping state, so DockController and the
 * window can call them in any order. Rectangles' right() and bottom() are their last pixel, which
 * is why contains and the edge tests compare with <= and >=.
 */
#include "panel/dock_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace nimbrel {

using namespace dock;

int floor_div(int a, int b)
{
    // C++ division truncates toward zero, so when there is a remainder and the signs differ, one
    // less gives the floor: −10 / 3 is −3 with remainder −1, and the result is −4.
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool contains(const Rect& rect, Point p)
{
    return p.x >= rect.left && p.x <= rect.right() && p.y >= rect.top && p.y <= rect.bottom();
}

QString hit_test(Point pos, int win_w, int win_h)
{
    QString edge;
    // The horizontal border lines are tested first, so a corner comes out as "tl", "tr", "bl" or
    // "br", the two-letter names edge_cursor knows; a distance of exactly 12 is outside.
    if (std::abs(pos.y - MARGIN) < HIT_MARGIN)
        edge += QLatin1Char('t');
    else if (std::abs(pos.y - (MARGIN + win_h)) < HIT_MARGIN)
        edge += QLatin1Char('b');
    if (std::abs(pos.x - MARGIN) < HIT_MARGIN)
        edge += QLatin1Char('l');
    else if (std::abs(pos.x - (MARGIN + win_w)) < HIT_MARGIN)
        edge += QLatin1Char('r');
    return edge;
}

Qt::CursorShape edge_cursor(const QString& edge)
{
    if (edge == QLatin1String("l") || edge == QLatin1String("r"))
        return Qt::SizeHorCursor;
    if (edge == QLatin1String("t") || edge == QLatin1String("b"))
        return Qt::SizeVerCursor;
    if (edge == QLatin1String("tl") || edge == QLatin1String("br"))
        return Qt::SizeFDiagCursor;
    if (edge == QLatin1String("tr") || edge == QLatin1String("bl"))
        return Qt::SizeBDiagCursor;
    return Qt::ArrowCursor;
}

std::optional<Rect> resize_rect(const Rect& at_press, const QString& edge, Point delta)
{
    // Work on the sides, so that moving one never drags the opposite one along.
    int left = at_press.left;
    int top = at_press.top;
    // Right and bottom are one past the last pixel, so moving the left side by 20 on a 612-wide
    // window gives left +20 and width 592 while the right side stays where it was.
    int right = at_press.left + at_press.width;
    int bottom = at_press.top + at_press.height;
    for (const QChar letter : edge) {
        if (letter == QLatin1Char('r'))
            right += delta.x;
        else if (letter == QLatin1Char('b'))
            bottom += delta.y;
        else if (letter == QLatin1Char('l'))
            left += delta.x;
        else if (letter == QLatin1Char('t'))
            top += delta.y;
    }
    const Rect g{left, top, right - left, bottom - top};
    // With the 16 margin on both sides, the window itself must stay at least 412 × 352.
    if (g.width < MIN_VISIBLE_W + 2 * MARGIN || g.height < MIN_VISIBLE_H + 2 * MARGIN)
        return std::nullopt;
    return g;
}

int sidebar_width(int visible_w)
{
    // A visible width of 580 gives 148; 290 would give 74 and is raised to 100. The cast drops the
    // fraction.
    return std::max(100, static_cast<int>(148.0 * (visible_w / 580.0)));
}

double zoom_for_width(int visible_w)
{
    // 580 gives 1.0; 700 gives 1.2069, times 100 is 120.69, rounded to 121, so 1.21.
    return std::round(visible_w / 580.0 * 100.0) / 100.0;
}

std::optional<QString> snap_edge(const Rect& window, const Rect& screen, OuterEdges outer)
{
    // A window already past the edge counts too; one near both the left and the right edge docks
    // left.
    if (outer.left && window.left <= screen.left + SNAP_MARGIN)
        return QStringLiteral("left");
    if (outer.right && window.right() >= screen.right() - SNAP_MARGIN)
        return QStringLiteral("right");
    if (outer.top && window.top <= screen.top + SNAP_MARGIN)
        return QStringLiteral("top");
    return std::nullopt;
}

Point docked_position(const QString& edge, const Rect& window, const Rect& screen)
{
    // Minus the margin puts the transparent shadow off the screen so that the visible card meets
    // the edge; any edge other than left or right is taken as top.
    if (edge == QLatin1String("left"))
        return {screen.left - MARGIN, window.top};
    if (edge == QLatin1String("right"))
        return {screen.right() - window.width + MARGIN, window.top};
    return {window.left, screen.top - MARGIN};
}

Point away_position(const QString& edge, const Rect& window, const Rect& screen)
{
    // Left example: a 612-wide window on a monitor starting at x 0 goes to x −606, keeping columns
    // 0 to 5 on the screen, all of them shadow margin.
    if (edge == QLatin1String("left"))
        return {screen.left - window.width + AWAY_REMAINDER, window.top};
    if (edge == QLatin1String("right"))
        return {screen.right() - AWAY_REMAINDER, window.top};
    return {window.left, screen.top - window.height + AWAY_REMAINDER};
}

Rect dock_strip_rect(const QString& edge, const Rect& window, const Rect& screen)
{
    // A window 552 high gets a strip starting 138 below its top and 276 long.
    if (edge == QLatin1String("left"))
        return {screen.left, window.top + floor_div(window.height, 4), STRIP_THICKNESS,
                floor_div(window.height, 2)};
    if (edge == QLatin1String("right"))
        return {screen.right() - STRIP_THICKNESS, window.top + floor_div(window.height, 4),
                STRIP_THICKNESS, floor_div(window.height, 2)};
    return {window.left + floor_div(window.width, 4), screen.top, floor_div(window.width, 2),
            STRIP_THICKNESS};
}

bool pointer_at_edge(const QString& edge, Point pointer, const Rect& screen)
{
    // The top case checks the monitor's horizontal span instead, since its band runs along the
    // top.
    const bool along_side = pointer.y >= screen.top && pointer.y <= screen.bottom();
    if (edge == QLatin1String("left"))
        return along_side && pointer.x <= screen.left + EDGE_BAND;
    if (edge == QLatin1String("right"))
        return along_side && pointer.x >= screen.right() - EDGE_BAND;
    return pointer.x >= screen.left && pointer.x <= screen.right() &&
           pointer.y <= screen.top + EDGE_BAND;
}

SlideStep slide_step(Point at, Point target)
{
    const int dx = target.x - at.x;
    const int dy = target.y - at.y;
    // Flooring a third keeps every step at least 1 pixel while an axis is more than 2 away, so the
    // slide ends: from x 0 toward 300 it goes 100, 166, 210, 240 and on to 297, 298, then snaps to
    // 300.
    if (std::abs(dx) <= 2 && std::abs(dy) <= 2)
        return {target, true};
    return {{at.x + floor_div(dx, 3), at.y + floor_div(dy, 3)}, false};
}

}  // namespace nimbrel
