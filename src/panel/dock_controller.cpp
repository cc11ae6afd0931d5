#include "panel/dock_controller.h"

#include <QPointer>
#include <QWidget>

#include "base/delay_scheduler.h"
#include "panel/dock_geometry.h"
#include "panel/dock_strip.h"

namespace nimbrel {

DockController::DockController(QWidget* window, DelayScheduler& scheduler, PointerSource pointer,
                               ScreenSource screen, QObject* parent)
    : QObject(parent),
      _window(window),
      _scheduler(scheduler),
      _pointer(std::move(pointer)),
      _screen(std::move(screen))
{
}

DockController::~DockController() = default;

Rect DockController::window_rect() const
{
    // The frame, which is what move() places (the same as the client area for the frameless
    // panel).
    const QRect g = _window->frameGeometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

void DockController::later(int ms, void (DockController::*op)())
{
    QPointer<DockController> self(this);
    _scheduler.after(ms, [self, op] {
        if (self)
            (self.data()->*op)();
    });
}

void DockController::check_edge_snap(bool snap_enabled)
{
    if (!snap_enabled) {
        undock();
        return;
    }
    if (const auto edge = snap_edge(window_rect(), _screen()))
        dock_to(*edge);
    else
        undock();
}

void DockController::dock_to(const QString& edge)
{
    _docked = edge;
    _dock_hidden = false;
    _awaiting_pointer = false;
    const Point to = docked_position(edge, window_rect(), _screen());
    _window->move(to.x, to.y);
    if (!_dock_monitor)
        _dock_monitor = _scheduler.every(dock::POLL_INTERVAL, [this] { poll(); });
    if (!_dock_strip)
        _dock_strip = std::make_unique<DockStrip>();
    later(dock::FIRST_HIDE_DELAY, &DockController::slide_hide);
}

void DockController::undock()
{
    _docked.reset();
    _dock_hidden = false;
    _awaiting_pointer = false;
    hide_strip();
    if (_dock_monitor)
        _dock_monitor->stop();
}

void DockController::slide_hide()
{
    if (!_docked || _dock_hidden || !_window->isVisible())
        return;
    _dock_hidden = true;
    _awaiting_pointer = false;
    const Rect g = window_rect();
    const Rect s = _screen();
    const Point to = away_position(*_docked, g, s);
    slide_to(to.x, to.y);
    const Rect strip = dock_strip_rect(*_docked, g, s);
    show_strip(strip.left, strip.top, strip.width, strip.height);
    if (_dock_monitor)
        _dock_monitor->start();
}

void DockController::slide_show()
{
    if (!_docked || !_dock_hidden)
        return;
    _dock_hidden = false;
    _awaiting_pointer = false;
    hide_strip();
    const Point to = docked_position(*_docked, window_rect(), _screen());
    slide_to(to.x, to.y);
    _window->show();
    _window->raise();
    _window->activateWindow();
}

void DockController::summon_show()
{
    if (!_docked || !_dock_hidden)
        return;
    slide_show();
    _awaiting_pointer = true;
}

void DockController::show_strip(int x, int y, int w, int h)
{
    if (!_dock_strip)
        return;
    _dock_strip->setGeometry(x, y, w, h);
    _dock_strip->show();
    _dock_strip->raise();
}

void DockController::hide_strip()
{
    if (_dock_strip)
        _dock_strip->hide();
}

void DockController::poll()
{
    if (!_docked)
        return;
    const Point p = _pointer();
    if (pointer_at_edge(*_docked, p, _screen()) && _dock_hidden) {
        slide_show();
        return;
    }
    if (_awaiting_pointer) {
        if (!contains(window_rect(), p))
            return;
        _awaiting_pointer = false;
    }
    if (!_dock_hidden && !in_use(p))
        later(dock::LEAVE_CHECK_DELAY, &DockController::check_leave);
}

void DockController::check_leave()
{
    if (!_docked || _dock_hidden || _awaiting_pointer)
        return;
    if (!in_use(_pointer()))
        slide_hide();
}

bool DockController::in_use(Point p) const
{
    // The edge band counts as in use: a pointer resting there beside the panel would otherwise
    // bring it back at one poll and send it away at the next leave check, over and over.
    return contains(window_rect(), p) || pointer_at_edge(*_docked, p, _screen());
}

void DockController::slide_to(int tx, int ty)
{
    const QPoint q = _window->pos();
    _slide_at = {q.x(), q.y()};
    _slide_target = {tx, ty};
    if (!_slide_timer)
        _slide_timer = _scheduler.every(dock::SLIDE_INTERVAL, [this] { slide_tick(); });
    _slide_timer->start();
}

void DockController::slide_tick()
{
    // Each step starts where the last one put the window, not where the window manager let it
    // go: one that keeps windows partly on the screen would otherwise hold the slide short of
    // its target for ever.
    const SlideStep step = slide_step(_slide_at, _slide_target);
    _slide_at = step.to;
    _window->move(step.to.x, step.to.y);
    if (!step.done)
        return;
    if (_slide_timer)
        _slide_timer->stop();
    // Slid away: off the map too. X11 window managers may keep part of a window on the screen
    // (openbox a tenth of it, and nothing above the top edge); the strip marks the panel.
    if (_dock_hidden)
        _window->hide();
}

void DockController::deactivated()
{
    if (_docked && !_dock_hidden)
        later(dock::DEACTIVATE_HIDE_DELAY, &DockController::slide_hide);
}

QWidget* DockController::strip() const
{
    return _dock_strip.get();
}

bool DockController::monitoring() const
{
    return _dock_monitor && _dock_monitor->is_active();
}

bool DockController::sliding() const
{
    return _slide_timer && _slide_timer->is_active();
}

}  // namespace nimbrel
