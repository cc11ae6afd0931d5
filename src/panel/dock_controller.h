#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "panel/panel_geometry.h"

class QWidget;
class DockStrip;

namespace nimbrel {

class DelayScheduler;
class RepeatingTimer;

// Docks the panel window to the left, right or top edge of a monitor (one that is an edge of the
// whole desktop), slides it away behind that edge when it is not in use, and slides it back
// when the pointer touches the edge. The monitor is the one the panel was dropped on, followed
// by its name while it moves or changes size.
//
// States: Free (not docked), Docked (flush with its edge, shown) and Away (slid off and
// unmapped, a strip marks it). Single-shot checks scheduled here are never cancelled; each
// looks at the state again when it fires, and is dropped once the panel has come back since.
class DockController : public QObject {
    Q_OBJECT
public:
    using PointerSource = std::function<Point()>;
    using MonitorsSource = std::function<Monitors()>;

    // `window` is the panel, `scheduler` runs every timer; neither is owned and both outlive
    // the controller. `pointer` gives the global pointer position, `monitors` the desktop's
    // monitors as they are now.
    DockController(QWidget* window, DelayScheduler& scheduler, PointerSource pointer,
                   MonitorsSource monitors, QObject* parent = nullptr);
    ~DockController() override;

    // The docked edge ("left", "right", "top"), or no value when free.
    const std::optional<QString>& docked() const { return _docked; }
    // True while the docked panel is slid away.
    bool dock_hidden() const { return _dock_hidden; }

    // After a move: docks to the edge of the monitor under the pointer that the window ended
    // near, or undocks.
    void check_edge_snap(bool snap_enabled);
    // Docks to `edge` of the monitor under the pointer.
    void dock_to(const QString& edge);
    void undock();
    void slide_hide();
    void slide_show();
    // Brings the panel back for a summon (the hotkey, the tray, a second start) rather than for
    // the pointer at the edge: the pointer is elsewhere, so leaving counts only once it has been
    // over the window. Losing the activation still sends the panel away.
    void summon_show();
    void show_strip(int x, int y, int w, int h);
    void hide_strip();
    void poll();
    void check_leave();
    void slide_to(int tx, int ty);
    void slide_tick();
    // The panel lost the activation: unless it is away already, or has the activation again by
    // then, it slides away a moment later.
    void deactivated();
    // Monitors came, went, moved or changed size. A docked panel keeps to its monitor's edge as
    // the monitor moves; one whose monitor is gone, or whose edge now leads to another monitor,
    // comes back undocked and shown on the primary monitor (its own, for a lost edge).
    void monitors_changed();

    // Null until the first docking.
    QWidget* strip() const;
    bool monitoring() const;
    bool sliding() const;
    Point slide_target() const { return _slide_target; }

private:
    void check_deactivated();
    Rect window_rect() const;
    // The whole rectangle of the monitor docked to (of the one under the pointer when free).
    Rect screen() const;
    // Whether the pointer at `p` keeps a docked panel out: over its window or at its edge.
    bool in_use(Point p) const;
    // Runs `op` on this controller `ms` from now, unless the controller is gone by then.
    void later(int ms, void (DockController::*op)());

    QWidget* _window;
    DelayScheduler& _scheduler;
    PointerSource _pointer;
    MonitorsSource _monitors;
    std::optional<QString> _docked;
    std::string _monitor;  // the name of the monitor docked to
    bool _dock_hidden = false;
    // Summoned back and the pointer not over the window yet: the leave rule waits.
    bool _awaiting_pointer = false;
    unsigned _showing = 0;  // counts the dockings and the comings back: see later()
    // Made at first need and kept.
    std::unique_ptr<RepeatingTimer> _dock_monitor;
    std::unique_ptr<DockStrip> _dock_strip;
    Point _slide_target;
    Point _slide_at;  // where the running slide last put the window
    std::unique_ptr<RepeatingTimer> _slide_timer;
};

}  // namespace nimbrel
