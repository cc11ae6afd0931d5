#pragma once

namespace nimbrel {

// A timer that ticks every interval while it runs, made by a DelayScheduler so that tests can
// drive it by hand. It stops when destroyed.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    // Starts the timer, or restarts it when it runs: the next tick is one interval from now.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool is_active() const = 0;
};

}  // namespace nimbrel
