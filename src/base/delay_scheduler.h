#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "base/repeating_timer.h"

namespace nimbrel {

// Runs steps after a delay on the event loop. Timed behaviour (the steps of a use, the popups'
// timers) goes through one, so that tests can put in a scheduler they advance by hand instead
// of waiting.
class DelayScheduler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Runs `step` once, `ms` milliseconds from now; pending steps die with the scheduler.
    virtual void after(int ms, std::function<void()> step);

    // A stopped timer that runs `tick` every `ms` milliseconds once started, keeping to its
    // beat when a tick runs late; its ticks end with the scheduler too.
    virtual std::unique_ptr<RepeatingTimer> every(int ms, std::function<void()> tick);
};

}  // namespace nimbrel
