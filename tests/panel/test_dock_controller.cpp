#include <QtTest>
#include <QWidget>

#include "panel/dock_controller.h"
#include "panel/dock_geometry.h"
#include "fakes/manual_scheduler.h"

using nimbrel::DockController;
using nimbrel::Point;
using nimbrel::Rect;

Q_DECLARE_METATYPE(Point)

namespace {

const Rect SCREEN{0, 0, 1920, 1080};
constexpr int WIN_W = 612;
constexpr int WIN_H = 712;

// A panel-sized window, a docking controller on a hand-driven clock and a pointer the test
// puts where it likes.
struct Fixture {
    ManualScheduler clock;
    QWidget window{nullptr, Qt::FramelessWindowHint | Qt::Tool};
    Point pointer{960, 540};
    DockController dock{&window, clock, [this] { return pointer; }, [] { return SCREEN; }};

    Fixture()
    {
        window.setFixedSize(WIN_W, WIN_H);
        window.move(300, 200);
        window.show();
    }

    QPoint pos() const { return window.pos(); }
    void run_to(int ms) { clock.advance_to(ms); }
    void run_for(int ms) { clock.advance_to(clock.now + ms); }
    // Lets a running slide finish (a slide over a screen takes well under 400 ms).
    void settle() { run_for(400); }
    bool away() const { return dock.dock_hidden(); }
};

}  // namespace

class TestDockController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void docking_moves_flush_and_slides_away_after_1500_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<QPoint>("flush");
        QTest::addColumn<QPoint>("away");
        QTest::addColumn<QRect>("strip");

        QTest::addRow("left") << "left" << QPoint(-16, 200) << QPoint(-606, 200)
                              << QRect(0, 378, 4, 356);
        QTest::addRow("right") << "right" << QPoint(1323, 200) << QPoint(1913, 200)
                               << QRect(1915, 378, 4, 356);
        QTest::addRow("top") << "top" << QPoint(300, -16) << QPoint(300, -706)
                             << QRect(453, 0, 306, 4);
    }

    void docking_moves_flush_and_slides_away_after_1500()
    {
        QFETCH(QString, edge);
        QFETCH(QPoint, flush);
        QFETCH(QPoint, away);
        QFETCH(QRect, strip);
        Fixture f;
        f.dock.dock_to(edge);
        QCOMPARE(f.dock.docked().value_or(QString()), edge);
        QCOMPARE(f.pos(), flush);
        QVERIFY(f.dock.strip());
        QVERIFY(!f.dock.strip()->isVisible());
        QVERIFY(!f.dock.monitoring());

        f.run_to(1499);
        QVERIFY(!f.away());
        QCOMPARE(f.pos(), flush);
        f.run_to(1500);
        QVERIFY(f.away());
        QVERIFY(f.dock.monitoring());
        QVERIFY(f.dock.strip()->isVisible());
        QCOMPARE(f.dock.strip()->geometry(), strip);
        QVERIFY(f.window.isVisible());  // while it slides
        f.settle();
        QCOMPARE(f.pos(), away);
        QVERIFY(!f.dock.sliding());
        QVERIFY(!f.window.isVisible());  // then off the map, the strip in its place
        QVERIFY(f.dock.strip()->isVisible());
    }

    void slide_moves_a_third_each_16_ms()
    {
        Fixture f;
        f.dock.slide_to(400, 200);  // +100 on x
        QList<int> xs;
        for (int t = 16; t <= 16 * 13; t += 16) {
            f.run_to(t);
            xs << f.pos().x();
        }
        QCOMPARE(xs, (QList<int>{333, 355, 370, 380, 386, 390, 393, 395, 396, 397, 398, 400, 400}));
        QVERIFY(!f.dock.sliding());
    }

    // The window manager may hold the window back (openbox keeps a tenth of it on the screen):
    // the slide still ends, on its target, in its usual number of steps.
    void slide_ends_though_the_window_is_held_back()
    {
        Fixture f;
        f.dock.slide_to(-606, 200);
        int ticks = 0;
        while (f.dock.sliding() && ticks < 100) {
            f.run_for(16);
            ++ticks;
            if (f.pos().x() < -550)
                f.window.move(-550, 200);
        }
        QVERIFY(!f.dock.sliding());
        QVERIFY(ticks < 20);
    }

    void slide_is_reaimed_by_a_new_target()
    {
        Fixture f;
        f.dock.slide_to(600, 200);
        f.run_to(32);
        f.dock.slide_to(0, 200);
        f.settle();
        QCOMPARE(f.pos(), QPoint(0, 200));
    }

    void pointer_anywhere_along_the_edge_brings_it_back_within_one_poll_data()
    {
        QTest::addColumn<Point>("at_edge");
        QTest::addRow("beside the strip") << Point{3, 500};
        QTest::addRow("far below the panel") << Point{8, 1079};
        QTest::addRow("top corner") << Point{0, 0};
    }

    void pointer_anywhere_along_the_edge_brings_it_back_within_one_poll()
    {
        QFETCH(Point, at_edge);
        Fixture f;
        f.dock.dock_to(QStringLiteral("left"));
        f.run_to(1500);
        f.settle();
        QVERIFY(f.away());

        f.pointer = {9, at_edge.y};  // one pixel past the band: stays away
        f.run_for(500);
        QVERIFY(f.away());

        f.pointer = at_edge;
        f.run_for(120);
        QVERIFY(!f.away());
        QVERIFY(!f.dock.strip()->isVisible());
        QVERIFY(f.window.isVisible());
        f.settle();
        QCOMPARE(f.pos(), QPoint(-16, 200));
        QVERIFY(f.dock.monitoring());

        // Resting at the edge keeps it there, beside the panel or not.
        f.run_for(3000);
        QVERIFY(!f.away());
    }

    void leaving_slides_away_again_after_about_600()
    {
        Fixture f;
        f.dock.dock_to(QStringLiteral("left"));
        f.run_to(1500);
        f.pointer = {2, 400};
        f.run_for(120);
        f.settle();
        QVERIFY(!f.away());

        const int left_at = f.clock.now;
        f.pointer = {1000, 400};  // outside the window
        int gone_at = -1;
        for (int t = left_at + 10; t <= left_at + 2000 && gone_at < 0; t += 10) {
            f.run_to(t);
            if (f.away())
                gone_at = t;
        }
        QVERIFY(gone_at >= left_at + 600);
        QVERIFY(gone_at <= left_at + 600 + 120);
        f.settle();
        QCOMPARE(f.pos(), QPoint(-606, 200));
    }

    void returning_before_the_leave_check_keeps_it()
    {
        Fixture f;
        f.dock.dock_to(QStringLiteral("left"));
        f.run_to(1500);
        f.pointer = {2, 400};
        f.run_for(120);
        f.settle();
        f.pointer = {1000, 400};
        f.run_for(130);  // a poll has booked a leave check
        f.pointer = {300, 400};  // back over the panel
        f.run_for(2000);
        QVERIFY(!f.away());
    }

    // A leave check booked before the panel went away does not send back a panel that a
    // summon brought out meanwhile; the pointer has not been over it since.
    void a_summon_outlasts_leave_checks_booked_before_it()
    {
        Fixture f;
        f.dock.dock_to(QStringLiteral("left"));
        f.run_to(1500);
        f.pointer = {2, 400};
        f.run_for(120);
        f.settle();
        f.pointer = {1000, 400};
        f.run_for(130);  // leave checks are booked
        f.dock.deactivated();
        f.run_for(300);
        QVERIFY(f.away());
        f.dock.summon_show();
        QVERIFY(!f.away());
        f.run_for(3000);
        QVERIFY(!f.away());
        f.settle();
        QCOMPARE(f.pos(), QPoint(-16, 200));
    }

    void several_pending_leave_checks_slide_away_once()
    {
        Fixture f;
        f.dock.dock_to(QStringLiteral("left"));
        f.run_to(1500);
        f.pointer = {2, 400};
        f.run_for(120);
        f.settle();
        f.pointer = {1000, 400};
        // Five polls see the pointer outside before the first check fires.
        f.run_for(599);
        QVERIFY(!f.away());
        QVERIFY(f.clock.pending() >= 5);
        f.run_for(700);
        QVERIFY(f.away());
        f.settle();
        QCOMPARE(f.pos(), QPoint(-606, 200));
        QCOMPARE(f.dock.strip()->geometry(), QRect(0, 378, 4, 356));
    }

    void a_hidden_panel_never_slides()
    {
        Fixture f;
        f.dock.dock_to(QStringLiteral("left"));
        f.window.hide();
        f.run_to(1500);
        QVERIFY(!f.away());
        f.dock.deactivated();
        f.run_for(1000);
        QVERIFY(!f.away());
        QCOMPARE(f.pos(), QPoint(-16, 200));
        QVERIFY(!f.dock.strip()->isVisible());
        QVERIFY(!f.window.isVisible());
    }

    void deactivation_slides_away_300_later()
    {
        Fixture f;
        f.dock.dock_to(QStringLiteral("top"));
        f.run_to(1500);
        f.pointer = {900, 3};
        f.run_for(120);
        f.settle();
        QVERIFY(!f.away());
        f.pointer = {900, 300};  // over the panel, which has just lost the activation
        const int lost_at = f.clock.now;
        f.dock.deactivated();
        f.run_to(lost_at + 299);
        QVERIFY(!f.away());
        f.run_to(lost_at + 300);
        QVERIFY(f.away());
    }

    void undock_from_away_leaves_the_window_and_stops_watching()
    {
        Fixture f;
        f.dock.dock_to(QStringLiteral("right"));
        f.run_to(1500);
        f.settle();
        f.dock.undock();
        QVERIFY(!f.dock.docked());
        QVERIFY(!f.away());
        QVERIFY(!f.dock.monitoring());
        QVERIFY(!f.dock.strip()->isVisible());
        QCOMPARE(f.pos(), QPoint(1913, 200));
        f.pointer = {1919, 500};
        f.run_for(1000);
        QCOMPARE(f.pos(), QPoint(1913, 200));
    }

    void an_early_undock_outlives_its_slide_away_timer()
    {
        Fixture f;
        f.dock.dock_to(QStringLiteral("left"));
        f.dock.undock();
        f.run_to(2000);
        QVERIFY(!f.away());
        QCOMPARE(f.pos(), QPoint(-16, 200));
    }

    void slide_show_from_away_and_operations_out_of_state_do_nothing()
    {
        Fixture f;
        f.dock.slide_show();  // free
        f.dock.slide_hide();
        f.dock.show_strip(0, 0, 4, 4);  // no strip before the first docking
        f.dock.hide_strip();
        f.dock.undock();
        QCOMPARE(f.pos(), QPoint(300, 200));
        QVERIFY(!f.dock.strip());

        f.dock.dock_to(QStringLiteral("left"));
        f.run_to(1500);
        f.settle();
        f.dock.slide_hide();  // already away
        QCOMPARE(f.dock.slide_target(), (Point{-606, 200}));
        f.dock.slide_show();
        QVERIFY(!f.away());
        f.settle();
        QCOMPARE(f.pos(), QPoint(-16, 200));
    }

    void snap_check_docks_or_undocks_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("snap_enabled");
        QTest::addColumn<QString>("edge");
        QTest::addColumn<QPoint>("after");

        QTest::addRow("left") << QPoint(30, 300) << true << "left" << QPoint(-16, 300);
        QTest::addRow("left and top: left") << QPoint(5, 5) << true << "left" << QPoint(-16, 5);
        QTest::addRow("right") << QPoint(1300, 300) << true << "right" << QPoint(1323, 300);
        QTest::addRow("top") << QPoint(500, 20) << true << "top" << QPoint(500, -16);
        QTest::addRow("bottom stays free") << QPoint(500, 500) << true << "" << QPoint(500, 500);
        QTest::addRow("snapping off") << QPoint(30, 300) << false << "" << QPoint(30, 300);
    }

    void snap_check_docks_or_undocks()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, snap_enabled);
        QFETCH(QString, edge);
        QFETCH(QPoint, after);
        Fixture f;
        f.dock.dock_to(QStringLiteral("top"));  // docked before, so that undocking shows
        f.window.move(at);
        f.dock.check_edge_snap(snap_enabled);
        QCOMPARE(f.dock.docked().value_or(QString()), edge);
        QCOMPARE(f.pos(), after);
    }
};

QTEST_MAIN(TestDockController)
#include "test_dock_controller.moc"
