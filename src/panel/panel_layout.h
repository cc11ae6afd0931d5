#pragma once

#include <functional>

#include "panel/panel_geometry.h"

class QObject;
class QScrollArea;
class QWidget;

namespace nimbrel {

// A vertical list's scroll area as the sidebar and the prompt list have it: the content follows
// the width, no horizontal bar, no frame, transparent, Nimbrel's scroll bar.
QScrollArea* make_list_area(QWidget* parent, QWidget* content);

// The desktop's monitors as Qt sees them now, in logical pixels.
Monitors current_monitors();

// Calls `changed` whenever a monitor comes or goes, moves, changes size or free area, or
// another becomes the primary one, for as long as `context` lives.
void watch_monitors(QObject* context, std::function<void()> changed);

}  // namespace nimbrel
