#pragma once

#include <QObject>

namespace nimbrel {

class DelayScheduler;

// A single-shot timer that can be restarted and stopped, run by a DelayScheduler so that tests
// drive it by hand. Like QTimer with setSingleShot(true): start() while it runs begins the
// interval anew, stop() cancels it, and it fires at most once per start.
class SingleShotTimer : public QObject {
    Q_OBJECT
public:
    // `scheduler` is not owned and must outlive the timer.
    SingleShotTimer(int interval_ms, DelayScheduler& scheduler, QObject* parent = nullptr);

    void start();
    void stop();
    // Runs the timer on `scheduler` from now on (not owned; it must outlive the timer); a
    // pending interval is cancelled.
    void set_scheduler(DelayScheduler& scheduler);
    bool is_active() const { return _active; }
    int interval() const { return _interval; }

Q_SIGNALS:
    void timeout();

private:
    DelayScheduler* _scheduler;
    int _interval;
    bool _active = false;
    // Each start and stop opens a new generation; a step scheduled by an older one finds the
    // number changed and does nothing, which is how a scheduled step is "cancelled".
    unsigned long long _generation = 0;
};

}  // namespace nimbrel
