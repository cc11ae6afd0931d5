/*
 * Emulates a single-shot timer on a DelayScheduler: each start schedules a step tagged with a new
 * generation, and only a step whose tag still matches emits timeout.
 */
#include "base/single_shot_timer.h"

#include <QPointer>

#include "base/delay_scheduler.h"

namespace nimbrel {

SingleShotTimer::SingleShotTimer(int interval_ms, DelayScheduler& scheduler, QObject* parent)
    : QObject(parent), _scheduler(&scheduler), _interval(interval_ms)
{
}

void SingleShotTimer::start()
{
    _active = true;
    const unsigned long long generation = ++_generation;
    // QPointer becomes null when the timer is destroyed first, so a late step does nothing.
    _scheduler->after(_interval, [self = QPointer<SingleShotTimer>(this), generation] {
        if (!self || !self->_active || self->_generation != generation)
            return;
        self->_active = false;
        Q_EMIT self->timeout();
    });
}

void SingleShotTimer::stop()
{
    _active = false;
    ++_generation;
}

void SingleShotTimer::set_scheduler(DelayScheduler& scheduler)
{
    stop();
    _scheduler = &scheduler;
}

}  // namespace nimbrel
