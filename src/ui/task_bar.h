#pragma once

#include <QtGlobal>
#include <functional>

class QWidget;

namespace nimbrel {

// Start-up hands in how the desktop is told to leave a window out of its task bars and pagers
// (the platform's window system), given the native window id. Without one nothing is done.
void set_task_bar_hider(std::function<void(quint64)> hider);

// Keeps `window`, a top-level window of Nimbrel's own (the panel, its popups, the toast), out of
// the task bars and pagers: it is marked each time before it is shown.
void keep_off_task_bar(QWidget* window);

}  // namespace nimbrel
