#pragma once

#include "panel/panel_geometry.h"

class QScrollArea;
class QWidget;

namespace nimbrel {

// A vertical list's scroll area as the sidebar and the prompt list have it: the content follows
// the width, no horizontal bar, no frame, transparent, Nimbrel's scroll bar.
QScrollArea* make_list_area(QWidget* parent, QWidget* content);

// The whole primary screen, task bar included: every placement of the panel is made in it.
Rect primary_screen_rect();

}  // namespace nimbrel
