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
    // One monitor unless a test sets more.
    nimbrel::Monitors monitors{{"only", SCREEN, SCREEN, true}};
    DockController dock{&window, clock, [this] { return pointer; }, [this] { return monitors; }};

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

// The primary monitor A and B to its right, both 1920 × 1080.
nimbrel::Monitors two_monitors()
{
    return {{"A", SCREEN, SCREEN, true}, {"B", {1920, 0, 1920, 1080}, {1920, 0, 1920, 1080}, false}};
}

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
        QApplication::setActiveWindow(nullptr);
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
        QApplication::setActiveWindow(nullptr);
        f.dock.deactivated();
        f.run_to(lost_at + 299);
        QVERIFY(!f.away());
        f.run_to(lost_at + 300);
        QVERIFY(f.away());
    }

    void a_late_deactivation_leaves_a_panel_that_has_the_activation_again()
    {
        Fixture f;
        f.dock.dock_to(QStringLiteral("left"));
        f.pointer = {300, 500};
        // Reported after the panel was brought back, which then gets the activation.
        f.dock.deactivated();
        QApplication::setActiveWindow(&f.window);
        QVERIFY(f.window.isActiveWindow());
        f.run_for(1000);
        QVERIFY(!f.away());
        QCOMPARE(f.pos(), QPoint(-16, 200));
        QApplication::setActiveWindow(nullptr);
    }

    void leave_checks_from_before_it_went_away_spare_the_panel_brought_back()
    {
        Fixture f;
        f.pointer = {300, 500};
        f.dock.dock_to(QStringLiteral("left"));
        f.run_to(1500);  // away for the first time; the edge is watched from now on
        f.settle();
        f.dock.slide_show();
        f.pointer = {960, 540};  // beside the panel: every poll books a leave check
        f.run_to(2580);  // the first of them sends it away; those booked later are still due
        QVERIFY(f.away());
        f.run_to(2980);
        QCOMPARE(f.pos(), QPoint(-606, 200));
        // Brought back with the pointer where it is going, over its right part: the checks of
        // the time before would find the pointer outside the panel still sliding in.
        f.pointer = {560, 500};
        f.dock.slide_show();
        f.run_for(1000);
        QVERIFY(!f.away());
        QCOMPARE(f.pos(), QPoint(-16, 200));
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

    // Two monitors side by side: the edge between them is no edge to dock at; the outer edges
    // of the one the panel is dropped on are.
    void docks_at_outer_edges_of_the_drop_monitor_data()
    {
        QTest::addColumn<QPoint>("window");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QString>("edge");
        QTest::addColumn<QPoint>("flush");
        // Near the shared edge, on either side of it: free.
        QTest::addRow("B's left, shared") << QPoint(1930, 200) << QPoint(2100, 300) << "" << QPoint(1930, 200);
        QTest::addRow("A's right, shared") << QPoint(1300, 200) << QPoint(1500, 300) << "" << QPoint(1300, 200);
        // Near the shared edge and the top: the top docks.
        QTest::addRow("B's top") << QPoint(1930, 10) << QPoint(2100, 100) << "top" << QPoint(1930, -16);
        QTest::addRow("B's right") << QPoint(3220, 200) << QPoint(3400, 300) << "right"
                                   << QPoint(3839 - 612 + 16, 200);
        QTest::addRow("A's left") << QPoint(10, 200) << QPoint(200, 300) << "left" << QPoint(-16, 200);
    }

    void docks_at_outer_edges_of_the_drop_monitor()
    {
        QFETCH(QPoint, window);
        QFETCH(QPoint, pointer);
        QFETCH(QString, edge);
        QFETCH(QPoint, flush);
        Fixture f;
        f.monitors = two_monitors();
        f.window.move(window);
        f.pointer = {pointer.x(), pointer.y()};
        f.dock.check_edge_snap(true);
        QCOMPARE(f.dock.docked().value_or(QString()), edge);
        QCOMPARE(f.pos(), flush);
        if (edge.isEmpty())
            return;
        // Slid away behind its own monitor's edge, and back at the pointer along that edge only.
        f.run_to(1500);
        f.settle();
        QVERIFY(f.away());
        f.pointer = edge == QLatin1String("top") ? Point{1919, 2} : Point{pointer.x(), 1100};
        f.run_for(120);
        QVERIFY(f.away());  // beside the edge, on another monitor or none
    }

    // The monitor docked to moves: the panel keeps to its edge there, slid away or shown.
    void follows_its_monitor_as_it_moves()
    {
        Fixture f;
        f.monitors = two_monitors();
        f.window.move(3220, 200);
        f.pointer = {3400, 300};
        f.dock.check_edge_snap(true);
        QCOMPARE(f.dock.docked().value_or(QString()), QStringLiteral("right"));
        f.monitors[1].full.left = 2000;  // B moves 80 to the right
        f.monitors[1].available = f.monitors[1].full;
        f.dock.monitors_changed();
        QCOMPARE(f.pos(), QPoint(3919 - 612 + 16, 200));
        f.pointer = {3500, 300};
        f.run_to(1500);
        f.settle();
        QVERIFY(f.away());
        QCOMPARE(f.pos().x(), 3919 - 6);
        f.monitors[1].full.left = 1920;
        f.dock.monitors_changed();
        f.settle();
        QCOMPARE(f.pos().x(), 3839 - 6);
        QCOMPARE(f.dock.strip()->geometry().left(), 3839 - 4);
    }

    // Its monitor unplugged, or its edge now leading onto a monitor set beside it: the panel
    // comes back undocked and shown, on the primary monitor (on its own one for a lost edge).
    void loses_its_monitor_or_its_edge_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::addRow("monitor gone") << true;
        QTest::addRow("edge now shared") << false;
    }

    void loses_its_monitor_or_its_edge()
    {
        QFETCH(bool, unplug);
        Fixture f;
        f.monitors = two_monitors();
        f.window.move(3220, 200);
        f.pointer = {3400, 300};
        f.dock.check_edge_snap(true);
        f.pointer = {100, 900};
        f.run_to(1500);
        f.settle();
        QVERIFY(f.away());
        QVERIFY(!f.window.isVisible());
        if (unplug)
            f.monitors.pop_back();
        else
            f.monitors.push_back({"C", {3840, 0, 1280, 1024}, {3840, 0, 1280, 1024}, false});
        f.dock.monitors_changed();
        QVERIFY(!f.dock.docked());
        QVERIFY(!f.away());
        QVERIFY(f.window.isVisible());
        QVERIFY(!f.dock.strip()->isVisible());
        const QRect home = unplug ? QRect(0, 0, 1920, 1080) : QRect(1920, 0, 1920, 1080);
        QVERIFY2(home.contains(f.window.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2").arg(f.pos().x()).arg(f.pos().y())));
        f.run_for(3000);
        QVERIFY(f.window.isVisible());  // nothing left to slide it away
    }
};

QTEST_MAIN(TestDockController)
#include "test_dock_controller.moc"
