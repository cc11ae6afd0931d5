/*
 * Checks SingleShotTimer, which emits timeout once per start after its interval, using
 * ManualScheduler as its clock. Each row of timeline applies start and stop actions at given times
 * to a 400-interval timer, then runs on to 5000 and compares the firing times. A start while
 * pending begins the interval anew, stop cancels, and the timer is already inactive when its
 * handlers run. The other tests cover a timer destroyed while pending, a move to another scheduler
 * with set_scheduler, and a handler that restarts its timer.
 */
#include <QtTest>

#include <memory>

#include "base/single_shot_timer.h"
#include "fakes/manual_scheduler.h"

using nimbrel::SingleShotTimer;
using Actions = QList<QPair<int, QString>>;

class TestSingleShotTimer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row: actions at given times ("start" or "stop"), then the times at which it fired.
    void timeline_data()
    {
        QTest::addColumn<Actions>("actions");
        QTest::addColumn<QList<int>>("fired_at");
        // Started at 0 with a 400 interval, it fires once at 400 and not again.
        QTest::addRow("fires once after the interval")
            << Actions{{0, "start"}} << QList<int>{400};
        // The restart at 300 drops the pending firing, so it fires at 300 + 400 = 700 only.
        QTest::addRow("a restart begins the interval anew")
            << Actions{{0, "start"}, {300, "start"}} << QList<int>{700};
        // Stopped at 399, one step before it would fire.
        QTest::addRow("stop cancels") << Actions{{0, "start"}, {399, "stop"}} << QList<int>{};
        // Started again at 200, it fires at 600.
        QTest::addRow("stop then start again")
            << Actions{{0, "start"}, {100, "stop"}, {200, "start"}} << QList<int>{600};
        // The first start fires at 400; the second, at 500, fires at 900.
        QTest::addRow("started again after firing")
            << Actions{{0, "start"}, {500, "start"}} << QList<int>{400, 900};
        QTest::addRow("stop when idle does nothing") << Actions{{50, "stop"}} << QList<int>{};
    }

    void timeline()
    {
        QFETCH(Actions, actions);
        QFETCH(QList<int>, fired_at);
        ManualScheduler scheduler;
        SingleShotTimer timer(400, scheduler);
        QList<int> fired;
        // The timer reads as inactive inside its own timeout, which is what lets a handler start
        // it again.
        connect(&timer, &SingleShotTimer::timeout, this, [&] {
            QVERIFY(!timer.is_active());
            fired.append(scheduler.now);
        });
        for (const auto& [at, action] : actions) {
            scheduler.advance_to(at);
            if (action == QLatin1String("start"))
                timer.start();
            else
                timer.stop();
            QCOMPARE(timer.is_active(), action == QLatin1String("start"));
        }
        // Running far past every firing time shows no late or repeated firing.
        scheduler.advance_to(5000);
        QCOMPARE(fired, fired_at);
        QVERIFY(!timer.is_active());
    }

    // A step still pending when its timer is gone must not touch it.
    void destroyed_timer_is_not_reached()
    {
        ManualScheduler scheduler;
        auto timer = std::make_unique<SingleShotTimer>(100, scheduler);
        timer->start();
        timer.reset();
        scheduler.advance_to(200);
        // Advancing past the step's time must leave nothing queued, though the timer that started
        // it is gone.
        QCOMPARE(scheduler.pending(), std::size_t(0));
    }

    // Moved to another scheduler, the pending interval on the old one is dropped.
    void moved_to_another_scheduler()
    {
        ManualScheduler first;
        ManualScheduler second;
        SingleShotTimer timer(100, first);
        int count = 0;
        connect(&timer, &SingleShotTimer::timeout, this, [&] { ++count; });
        timer.start();
        // Moving drops the pending interval and leaves the timer inactive, so advancing the first
        // scheduler fires nothing; a new start on the second fires at 100.
        timer.set_scheduler(second);
        QVERIFY(!timer.is_active());
        first.advance_to(1000);
        QCOMPARE(count, 0);
        timer.start();
        second.advance_to(100);
        QCOMPARE(count, 1);
    }

    // A handler may restart its own timer.
    void restart_from_timeout()
    {
        ManualScheduler scheduler;
        SingleShotTimer timer(100, scheduler);
        int count = 0;
        // The handler starts the timer again twice, so it fires at 100, 200 and 300 and then
        // stops.
        connect(&timer, &SingleShotTimer::timeout, this, [&] {
            if (++count < 3)
                timer.start();
        });
        timer.start();
        scheduler.advance_to(1000);
        QCOMPARE(count, 3);
    }
};

QTEST_GUILESS_MAIN(TestSingleShotTimer)
#include "test_single_shot_timer.moc"
