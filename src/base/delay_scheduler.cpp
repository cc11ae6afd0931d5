#include "base/delay_scheduler.h"

#include <QPointer>
#include <QTimer>

namespace nimbrel {

namespace {

class QtRepeatingTimer : public RepeatingTimer {
public:
    QtRepeatingTimer(QObject* owner, int ms, std::function<void()> tick) : _timer(new QTimer(owner))
    {
        // Precise: the slide's 16 ms steps would drift by the coarse timers' 5 % slack.
        _timer->setTimerType(Qt::PreciseTimer);
        _timer->setInterval(ms);
        QObject::connect(_timer, &QTimer::timeout, _timer, std::move(tick));
    }
    ~QtRepeatingTimer() override { delete _timer; }
    QtRepeatingTimer(const QtRepeatingTimer&) = delete;
    QtRepeatingTimer& operator=(const QtRepeatingTimer&) = delete;

    void start() override
    {
        if (_timer)
            _timer->start();
    }
    void stop() override
    {
        if (_timer)
            _timer->stop();
    }
    bool is_active() const override { return _timer && _timer->isActive(); }

private:
    // Guarded: the scheduler may go first and take its timers with it.
    QPointer<QTimer> _timer;
};

}  // namespace

void DelayScheduler::after(int ms, std::function<void()> step)
{
    // Precise: the paste delays are short enough for the coarse timers' 5 % slack to show.
    QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(step));
}

std::unique_ptr<RepeatingTimer> DelayScheduler::every(int ms, std::function<void()> tick)
{
    return std::make_unique<QtRepeatingTimer>(this, ms, std::move(tick));
}

}  // namespace nimbrel
