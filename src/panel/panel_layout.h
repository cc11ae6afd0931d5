#pragma once

class QScrollArea;
class QWidget;

namespace nimbrel {

// A vertical list's scroll area as the sidebar and the prompt list have it: the content follows
// the width, no horizontal bar, no frame, transparent, Nimbrel's scroll bar.
QScrollArea* make_list_area(QWidget* parent, QWidget* content);

}  // namespace nimbrel
