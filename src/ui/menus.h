#pragma once

class QAction;
class QMenu;
class QPoint;

namespace nimbrel {

// Gives a menu Nimbrel's look: frameless, its rounded card drawn on a transparent window.
void apply_menu_look(QMenu& menu);

// Runs the menu with that look at the global position `at` and waits for the choice (null when
// none was made).
QAction* exec_menu(QMenu& menu, const QPoint& at);

}  // namespace nimbrel
