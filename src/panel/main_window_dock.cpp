// MainWindow's part in moving, resizing and docking: the mouse handlers on its free areas and
// border, and the docking operations, which DockController carries out.
#include "panel/main_window.h"

#include <QFrame>
#include <QMouseEvent>

#include "library/data_manager.h"
#include "library/settings.h"
#include "panel/category_sidebar.h"
#include "panel/dock_controller.h"
#include "panel/dock_geometry.h"

using namespace nimbrel;

namespace {

Point to_point(const QPoint& p)
{
    return {p.x(), p.y()};
}

}  // namespace

QString MainWindow::_hit_test(const QPoint& pos) const
{
    return hit_test(to_point(pos), _win_w, _win_h);
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    _resize_edge = _hit_test(event->pos());
    if (!_resize_edge.isEmpty()) {
        _resize_origin = event->globalPos();
        _resize_geo = geometry();
    } else {
        _drag_pos = event->globalPos() - frameGeometry().topLeft();
    }
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        setCursor(edge_cursor(_hit_test(event->pos())));
        return;
    }
    if (!_resize_edge.isEmpty()) {
        const QPoint d = event->globalPos() - _resize_origin;
        const QRect& g = _resize_geo;
        const auto next =
            resize_rect({g.x(), g.y(), g.width(), g.height()}, _resize_edge, to_point(d));
        if (!next)
            return;  // too small: the last size that passed stays
        setFixedSize(next->width, next->height);
        move(next->left, next->top);
        _win_w = next->width - 2 * SHADOW;
        _win_h = next->height - 2 * SHADOW;
        container->setGeometry(SHADOW, SHADOW, _win_w, _win_h);
        _sidebar_w = sidebar_width(_win_w);
        _sidebar->setFixedWidth(_sidebar_w);
    } else if (_drag_pos) {
        move(event->globalPos() - *_drag_pos);
    }
}

void MainWindow::mouseReleaseEvent(QMouseEvent*)
{
    if (!_resize_edge.isEmpty()) {
        _resize_edge.clear();
        SettingsWriter(data.settings).set_zoom(zoom_for_width(_win_w));
        data.save();
        _apply_font_scale();
    } else if (_drag_pos) {
        _drag_pos.reset();
        _check_edge_snap();
    }
    setCursor(Qt::ArrowCursor);
}

void MainWindow::_check_edge_snap()
{
    _dock->check_edge_snap(Settings(data.settings).snap_enabled());
}

void MainWindow::_undock()
{
    _dock->undock();
}

void MainWindow::_dock_slide_show()
{
    // The panel slides back this way for a summon; the pointer at the edge brings it back
    // through the dock's own poll.
    _dock->summon_show();
}

const std::optional<QString>& MainWindow::_docked() const
{
    return _dock->docked();
}

bool MainWindow::_dock_hidden() const
{
    return _dock->dock_hidden();
}
