#include "base/delay_scheduler.h"

#include <QTimer>

namespace nimbrel {

void DelayScheduler::after(int ms, std::function<void()> step)
{
    // Precise: the paste delays are short enough for the coarse timers' 5 % slack to show.
    QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(step));
}

}  // namespace nimbrel
