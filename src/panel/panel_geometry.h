#pragma once

#include <string>
#include <vector>

// The panel's arithmetic, free of widgets: where a summon places it, the sizes a zoom gives, and
// how a visible panel is held on the screen.
namespace nimbrel {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // The last pixel column and row.
    int right() const { return left + width - 1; }
    int bottom() const { return top + height - 1; }
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

// One monitor of the desktop: its whole rectangle, the part of it that task bars and docks
// leave free, and the name the system gives it (which stays while the monitor moves).
struct Monitor {
    std::string name;
    Rect full;
    Rect available;
    bool primary = false;
};
using Monitors = std::vector<Monitor>;

// The monitor that holds `p`; when none does (the pointer between monitors of different sizes),
// the nearest. Null only for an empty list.
const Monitor* monitor_at(const Monitors& monitors, Point p);
// The primary monitor, else the first; null for an empty list.
const Monitor* primary_monitor(const Monitors& monitors);
// The monitor of that name, or null when it is gone.
const Monitor* find_monitor(const Monitors& monitors, const std::string& name);

// Which edges of `monitor` are edges of the whole desktop: no other monitor lies beyond them
// anywhere along their length.
struct OuterEdges {
    bool left = true;
    bool right = true;
    bool top = true;
};
OuterEdges outer_edges(const Monitors& monitors, const Monitor& monitor);

// The container's top-left corner for a summon with the pointer at `pointer`, a container of
// w by h, on the screen `screen` (the free area of the monitor under the pointer; the window's
// corner is 16 px up and left of it).
Point summon_position(Point pointer, int w, int h, const Rect& screen);

struct ZoomSizes {
    int win_w = 0;
    int win_h = 0;
    int sidebar_w = 0;
    int font_pt = 0;
};

// Container, sidebar and font sizes at zoom `z`; `large_font` is the "large" font setting.
ZoomSizes zoom_sizes(double z, bool large_font);

// The font's point size at zoom `z`: max(8, base × z truncated), base 11 or 10.
int font_point_size(double z, bool large_font);

// Where a visible window of rectangle `window` (shadow margin included) moves so that it stays
// on `screen`.
Point hold_on_screen(const Rect& window, const Rect& screen);

}  // namespace nimbrel
