#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/delay_scheduler.h"

// A scheduler on a clock of its own that tests advance by hand; nothing waits on real time.
class ManualScheduler : public nimbrel::DelayScheduler {
public:
    void after(int ms, std::function<void()> step) override
    {
        _steps.push_back({now + ms, _sequence++, std::move(step)});
    }

    // A repeating timer on the same clock: each tick is a step that books the next one.
    std::unique_ptr<nimbrel::RepeatingTimer> every(int ms, std::function<void()> tick) override
    {
        return std::make_unique<Repeating>(*this, ms, std::move(tick));
    }

    // Runs every step due up to `ms` (counted from the start) in time order, including those
    // scheduled by the steps themselves.
    void advance_to(int ms)
    {
        for (;;) {
            auto next = _steps.end();
            for (auto it = _steps.begin(); it != _steps.end(); ++it) {
                if (it->due <= ms && (next == _steps.end() || it->due < next->due ||
                                      (it->due == next->due && it->sequence < next->sequence)))
                    next = it;
            }
            if (next == _steps.end())
                break;
            now = next->due;
            auto step = std::move(next->step);
            _steps.erase(next);
            step();
        }
        now = ms;
    }

    std::size_t pending() const { return _steps.size(); }

    int now = 0;

private:
    class Repeating : public nimbrel::RepeatingTimer {
    public:
        Repeating(ManualScheduler& scheduler, int ms, std::function<void()> tick)
            : _scheduler(scheduler), _state(std::make_shared<State>())
        {
            _state->interval = ms;
            _state->tick = std::move(tick);
        }
        ~Repeating() override { stop(); }

        void start() override
        {
            _state->active = true;
            book(_scheduler, _state, ++_state->generation);
        }
        void stop() override
        {
            _state->active = false;
            ++_state->generation;
        }
        bool is_active() const override { return _state->active; }

    private:
        struct State {
            int interval = 0;
            bool active = false;
            int generation = 0;  // a restart or stop orphans the tick booked before it
            std::function<void()> tick;
        };
        static void book(ManualScheduler& scheduler, std::shared_ptr<State> state, int generation)
        {
            scheduler.after(state->interval, [&scheduler, state, generation] {
                if (!state->active || state->generation != generation)
                    return;
                book(scheduler, state, generation);
                state->tick();
            });
        }

        ManualScheduler& _scheduler;
        std::shared_ptr<State> _state;
    };

    struct Step {
        int due;
        int sequence;
        std::function<void()> step;
    };
    std::vector<Step> _steps;
    int _sequence = 0;
};
