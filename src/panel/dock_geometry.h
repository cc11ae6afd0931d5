#pragma once

#include <QString>
#include <Qt>
#include <optional>

#include "panel/panel_geometry.h"

// The arithmetic of moving, resizing and docking the panel, free of widgets. Rectangles are the
// whole window (shadow margin included) unless a name says "visible"; an edge is "left", "right"
// or "top"; screen rectangles' right and bottom are their last pixel column and row.
namespace nimbrel {

namespace dock {
constexpr int HIT_MARGIN = 12;
constexpr int MIN_VISIBLE_W = 380;
constexpr int MIN_VISIBLE_H = 320;
constexpr int SNAP_MARGIN = 30;
constexpr int EDGE_BAND = 8;
constexpr int AWAY_REMAINDER = 6;
constexpr int STRIP_THICKNESS = 4;
constexpr int FIRST_HIDE_DELAY = 1500;
constexpr int LEAVE_CHECK_DELAY = 600;
constexpr int DEACTIVATE_HIDE_DELAY = 300;
constexpr int POLL_INTERVAL = 120;
constexpr int SLIDE_INTERVAL = 16;
constexpr int MARGIN = 16;  // the transparent shadow margin around the visible panel
}  // namespace dock

// Integer division rounded toward minus infinity (−10 ÷ 3 is −4).
int floor_div(int a, int b);

bool contains(const Rect& rect, Point p);

// The border under `pos` (window coordinates) of a panel whose visible part is win_w × win_h at
// (16, 16): empty, or "t"/"b" then "l"/"r" for points within 12 of a border line.
QString hit_test(Point pos, int win_w, int win_h);

// The pointer shape that shows which border a hit-test result would drag.
Qt::CursorShape edge_cursor(const QString& edge);

// The window rectangle for a border drag: `at_press` with the sides named in `edge` moved by
// `delta`. No value when the visible part would be smaller than 380 × 320.
std::optional<Rect> resize_rect(const Rect& at_press, const QString& edge, Point delta);

// The sidebar width for a visible width: 148 scaled with the width, at least 100.
int sidebar_width(int visible_w);

// The zoom a visible width stands for, to the nearest hundredth.
double zoom_for_width(int visible_w);

// The edge a window released at `window` on the monitor `screen` docks to, if any: left, then
// right, then top, each only where it is an edge of the whole desktop (`outer`); an edge
// between two monitors is one the pointer crosses, not one to dock at.
std::optional<QString> snap_edge(const Rect& window, const Rect& screen, OuterEdges outer = {});

// Top-left corner of a window docked flush with `edge`, the other coordinate kept.
Point docked_position(const QString& edge, const Rect& window, const Rect& screen);

// Top-left corner of a window slid away behind `edge`: only 6 of its margin stay on the screen.
Point away_position(const QString& edge, const Rect& window, const Rect& screen);

// Where the dock strip marks a window slid away behind `edge`: 4 thick, half its span, centred.
Rect dock_strip_rect(const QString& edge, const Rect& window, const Rect& screen);

// Whether the pointer is within the edge band of `edge`, anywhere along the edge (and on the
// monitor: a pointer beside the edge on another monitor is not at it).
bool pointer_at_edge(const QString& edge, Point pointer, const Rect& screen);

struct SlideStep {
    Point to;
    bool done = false;  // the slide reached its target and stops
};

// One step of a slide from `at` toward `target`: a third of the rest (floored) on each axis, or
// the target itself once both axes are within 2.
SlideStep slide_step(Point at, Point target);

}  // namespace nimbrel
