#pragma once

#include <chrono>
#include <functional>

namespace nimbrel {

// Wall-clock time in seconds since the epoch, with the clock's full sub-second precision.
// Timing logic takes a Clock so that tests can drive time by hand.
using Clock = std::function<double()>;

inline double system_time()
{
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

// Seconds on a clock that never jumps (its zero is arbitrary): for measuring waits.
inline double steady_time()
{
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace nimbrel
