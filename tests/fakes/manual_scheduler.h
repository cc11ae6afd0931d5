#pragma once

#include <functional>
#include <vector>

#include "base/delay_scheduler.h"

// A scheduler on a clock of its own that tests advance by hand; nothing waits on real time.
class ManualScheduler : public nimbrel::DelayScheduler {
public:
    void after(int ms, std::function<void()> step) override
    {
        _steps.push_back({now + ms, _sequence++, std::move(step)});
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
    struct Step {
        int due;
        int sequence;
        std::function<void()> step;
    };
    std::vector<Step> _steps;
    int _sequence = 0;
};
