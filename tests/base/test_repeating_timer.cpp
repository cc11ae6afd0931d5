/*
 * Checks RepeatingTimer, the handle that a scheduler's every() returns, first on ManualScheduler,
 * a fake whose advance_to moves its "now" forward and runs what is due. Each row applies start and
 * stop actions at given times, then runs on to 500 and compares the tick times with the expected
 * ones. The timer starts inactive, start restarts the beat from the current time, and a tick may
 * stop its own timer. The last two tests use DelayScheduler's Qt timers and check that a handle
 * stays usable after its scheduler is gone.
 */
#include <QtTest>

#include <memory>

#include "base/delay_scheduler.h"
#include "fakes/manual_scheduler.h"

using Actions = QList<QPair<int, QString>>;

class TestRepeatingTimer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row: actions at given times ("start" or "stop"), then the times of the ticks up to 500.
    void timeline_data()
    {
        QTest::addColumn<Actions>("actions");
        QTest::addColumn<QList<int>>("ticks");
        // With a 120 beat from 0, the ticks up to 500 fall at 120, 240, 360 and 480.
        QTest::addRow("ticks on its beat") << Actions{{0, "start"}} << QList<int>{120, 240, 360, 480};
        // Restarted at 200, the next ticks are 200 + 120 = 320 and 440.
        QTest::addRow("a restart begins the beat anew")
            << Actions{{0, "start"}, {200, "start"}} << QList<int>{120, 320, 440};
        QTest::addRow("stop ends it") << Actions{{0, "start"}, {250, "stop"}} << QList<int>{120, 240};
        // Stopped at 130 after the 120 tick, then started at 300, the next tick is at 420.
        QTest::addRow("stop then start")
            << Actions{{0, "start"}, {130, "stop"}, {300, "start"}} << QList<int>{120, 420};
        QTest::addRow("never started") << Actions{} << QList<int>{};
    }

    void timeline()
    {
        QFETCH(Actions, actions);
        QFETCH(QList<int>, ticks);
        ManualScheduler scheduler;
        QList<int> ticked;
        // Nothing ticks until start is called; each tick records the scheduler's current time.
        auto timer = scheduler.every(120, [&] { ticked.append(scheduler.now); });
        for (const auto& [at, action] : actions) {
            scheduler.advance_to(at);
            if (action == QLatin1String("start"))
                timer->start();
            else
                timer->stop();
            // is_active must reflect each action as soon as it is taken.
            QCOMPARE(timer->is_active(), action == QLatin1String("start"));
        }
        scheduler.advance_to(500);
        QCOMPARE(ticked, ticks);
    }

    // A tick may stop or restart its own timer.
    void tick_stops_its_timer()
    {
        ManualScheduler scheduler;
        int count = 0;
        std::unique_ptr<nimbrel::RepeatingTimer> timer;
        // A 16 beat up to 1000 would tick 62 times; stopping from inside the third tick must keep
        // the count at 3.
        timer = scheduler.every(16, [&] {
            if (++count == 3)
                timer->stop();
        });
        timer->start();
        scheduler.advance_to(1000);
        QCOMPARE(count, 3);
        QVERIFY(!timer->is_active());
    }

    // The Qt timers behind the real scheduler: they tick, stop, and outlive neither the
    // scheduler nor their owner.
    void real_timer_ticks_and_stops()
    {
        nimbrel::DelayScheduler scheduler;
        int count = 0;
        // A 1 ms beat; QTRY_VERIFY_WITH_TIMEOUT runs the event loop for up to 2 s until three
        // ticks have come.
        auto timer = scheduler.every(1, [&] { ++count; });
        QVERIFY(!timer->is_active());
        timer->start();
        QVERIFY(timer->is_active());
        QTRY_VERIFY_WITH_TIMEOUT(count >= 3, 2000);
        timer->stop();
        const int stopped_at = count;
        // 20 ms of event loop after stopping, which at a 1 ms beat would bring ticks if the stop
        // had not taken effect.
        QTest::qWait(20);
        QCOMPARE(count, stopped_at);
    }

    void real_timer_outlived_by_its_handle()
    {
        auto scheduler = std::make_unique<nimbrel::DelayScheduler>();
        auto timer = scheduler->every(1, [] {});
        timer->start();
        // After the scheduler is gone the handle reads as inactive, and start and stop on it must
        // still be callable.
        scheduler.reset();  // takes the Qt timer with it
        QVERIFY(!timer->is_active());
        timer->start();
        timer->stop();
    }
};

QTEST_GUILESS_MAIN(TestRepeatingTimer)
#include "test_repeating_timer.moc"
