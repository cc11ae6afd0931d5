// Summoning the panel at the pointer, and building what the next summon shows while the panel
// is out of sight.
#include <QApplication>
#include <QCursor>
#include <QLineEdit>

#include "library/data_manager.h"
#include "panel/main_window.h"
#include "panel/panel_geometry.h"
#include "panel/panel_layout.h"
#include "panel/panel_toolbar.h"
#include "panel/paste_sequence.h"
#include "panel/template_use.h"
#include "platform/window_system.h"

using namespace nimbrel;

nimbrel::PanelView MainWindow::_current_view() const
{
    return {data.revision(), _state.active_cat, _state.search_text, _state.sort_by,
            _win_w,          _win_h,            _sidebar_w,         QApplication::font()};
}

bool MainWindow::_built_for_summon() const
{
    return _built_view && !_built_view_shown && *_built_view == _current_view();
}

void MainWindow::_prepare_summon()
{
    _templates->prepare();
    // A docked or minimised panel comes back as it was; only a summon at the pointer, which
    // starts from "全部", shows what is prepared here.
    if (isVisible() || _docked())
        return;
    _ready_summon_view();
}

void MainWindow::_ready_summon_view()
{
    _state.active_cat.reset();
    if (!_built_for_summon())
        _build_ui();
}

void MainWindow::_come_forward()
{
    raise();
    activateWindow();
    force_foreground(static_cast<quint64>(winId()));
}

void MainWindow::toggle_at_cursor()
{
    // A minimised panel is out of sight: a summon brings it back instead of hiding it.
    if (isVisible() && !isMinimized() && !_dock_hidden()) {
        hide();
        _undock();
        return;
    }
    // A summon drops a field dialog left open: the person starts again.
    _templates->cancel();
    _templates->summoned();
    if (_dock_hidden()) {
        _dock_slide_show();
        _select_kept_search();
        return;
    }
    _paste->remember_target(static_cast<WindowId>(internalWinId()));
    _undock();
    // Usually the panel was built while it was out of sight; otherwise it is built now.
    _ready_summon_view();

    // On the monitor under the pointer, in its free area (a task bar is not covered).
    const QPoint p = QCursor::pos();
    const Monitors monitors = current_monitors();
    const Monitor* monitor = monitor_at(monitors, {p.x(), p.y()});
    const Rect area = monitor ? monitor->available : Rect{p.x(), p.y(), 1, 1};
    const Point corner = summon_position({p.x(), p.y()}, _win_w, _win_h, area);
    move(corner.x - SHADOW, corner.y - SHADOW);
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    _come_forward();
    if (_select_kept_search())
        return;
    QLineEdit* field = _toolbar->search_input();
    if (field->hasFocus())
        field->clearFocus();
    setFocus(Qt::OtherFocusReason);
}

bool MainWindow::_select_kept_search()
{
    // The field keeps the focus: a line edit without it drops its selection whenever its window
    // is activated. The keyboard flow is the same from the field (Up, Down, Enter, Esc, Tab).
    QLineEdit* field = _toolbar->search_input();
    if (!field->isVisible() || field->text().trimmed().isEmpty())
        return false;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return true;
}

void MainWindow::show_at_cursor()
{
    if (!isVisible() || isMinimized() || _dock_hidden()) {
        toggle_at_cursor();
        return;
    }
    _come_forward();
}
