#include "panel/dock_controller.h"

#include <QPointer>
#include <QWidget>

#include "base/delay_scheduler.h"
#include "panel/dock_geometry.h"
#include "panel/dock_strip.h"

namespace nimbrel {

DockController::DockController(QWidget* window, DelayScheduler& scheduler, PointerSource pointer,
                               MonitorsSource monitors, QObject* parent)
    : QObject(parent),
      _window(window),
      _scheduler(scheduler),
      _pointer(std::move(pointer)),
      _monitors(std::move(monitors))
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

Rect DockController::screen() const
{
    const Monitors monitors = _monitors();
    const Monitor* monitor = _docked ? find_monitor(monitors, _monitor) : nullptr;
    if (!monitor)
        monitor = monitor_at(monitors, _pointer());
    return monitor ? monitor->full : Rect{};
}

void DockController::later(int ms, void (DockController::*op)())
{
    // A check belongs to the showing it was booked in: after the panel came back (or docked
    // anew), one from before would judge a panel that may still be sliding in.
    QPointer<DockController> self(this);
    const unsigned showing = _showing;
    _scheduler.after(ms, [self, op, showing] {
        if (self && self->_showing == showing)
            (self.data()->*op)();
    });
}

void DockController::check_edge_snap(bool snap_enabled)
{
    if (!snap_enabled) {
        undock();
        return;
    }
    const Monitors monitors = _monitors();
    const Monitor* dropped_on = monitor_at(monitors, _pointer());
    if (!dropped_on) {
        undock();
        return;
    }
    if (const auto edge = snap_edge(window_rect(), dropped_on->full, outer_edges(monitors, *dropped_on)))
        dock_to(*edge);
    else
        undock();
}

void DockController::dock_to(const QString& edge)
{
    ++_showing;
    const Monitors monitors = _monitors();
    const Monitor* monitor = monitor_at(monitors, _pointer());
    _monitor = monitor ? monitor->name : std::string();
    _docked = edge;
    _dock_hidden = false;
    _awaiting_pointer = false;
    const Point to = docked_position(edge, window_rect(), screen());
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
    const Rect s = screen();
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
    ++_showing;
    _dock_hidden = false;
    _awaiting_pointer = false;
    hide_strip();
    const Point to = docked_position(*_docked, window_rect(), screen());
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
    if (pointer_at_edge(*_docked, p, screen()) && _dock_hidden) {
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
    return contains(window_rect(), p) || pointer_at_edge(*_docked, p, screen());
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
        later(dock::DEACTIVATE_HIDE_DELAY, &DockController::check_deactivated);
}

void DockController::check_deactivated()
{
    // The system reports a lost activation late at times (Qt waits a moment for the focus to
    // come back): by then the panel may have been brought back and have the activation again.
    if (!_window->isActiveWindow())
        slide_hide();
}

void DockController::monitors_changed()
{
    if (!_docked)
        return;
    const Monitors monitors = _monitors();
    const Monitor* monitor = find_monitor(monitors, _monitor);
    const OuterEdges outer = monitor ? outer_edges(monitors, *monitor) : OuterEdges{};
    const bool edge_kept = monitor && ((*_docked == QLatin1String("left") && outer.left) ||
                                       (*_docked == QLatin1String("right") && outer.right) ||
                                       (*_docked == QLatin1String("top") && outer.top));
    if (edge_kept) {
        // Back to the edge where the monitor is now; a slide under way goes on to it.
        const Rect g = window_rect();
        const Point to = _dock_hidden ? away_position(*_docked, g, monitor->full)
                                      : docked_position(*_docked, g, monitor->full);
        if (sliding())
            slide_to(to.x, to.y);
        else
            _window->move(to.x, to.y);
        if (_dock_hidden) {
            const Rect strip = dock_strip_rect(*_docked, g, monitor->full);
            show_strip(strip.left, strip.top, strip.width, strip.height);
        }
        return;
    }
    const Monitor* home = monitor ? monitor : primary_monitor(monitors);
    undock();
    if (_slide_timer)
        _slide_timer->stop();
    if (home) {
        const QRect g = _window->frameGeometry();
        const Point to = hold_on_screen({g.x(), g.y(), g.width(), g.height()}, home->available);
        _window->move(to.x, to.y);
    }
    _window->show();
    _window->raise();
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
