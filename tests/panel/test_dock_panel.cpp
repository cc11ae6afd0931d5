/*
 * Drives the panel's border resizing, window dragging, pointer shapes, edge docking and slide-away
 * timing by sending mouse events and advancing the fixture's scheduler by hand. DockFixture
 * connects the probe's docking to that scheduler and to a pointer position the test sets, then
 * places the window at (100, 40). Every expected geometry below follows from that origin, the 580
 * × 680 container and its 16 px shadow margin. Results are read back through the probe (sizes,
 * docked side, hidden flag) and through the data manager's settings and the saved file.
 */
#include <QMouseEvent>
#include <QScreen>

#include "panel/dock_controller.h"
#include "panel/panel_geometry.h"
#include "panel_fixture.h"

using nimbrel::Point;

namespace {

// A shown panel whose docking runs on the fixture's hand-driven scheduler, with a pointer the
// test puts where it likes.
struct DockFixture : PanelFixture {
    // A single category "A" and no prompts; settings pass through, so a row can switch options
    // such as snapping.
    explicit DockFixture(const Json& settings = Json::object()) : PanelFixture({"A"}, {}, settings)
    {
        // Docking gets the manual scheduler, so timed slides happen only when a test calls
        // advance_to. It also gets a lambda that reads `pointer` each time it is called, so
        // reassigning the field later moves the pointer that docking sees.
        p->use_dock(scheduler, [this] { return pointer; });
        // The fixed origin for window coordinates: at(x, y) is (100 + x, 40 + y) as long as the
        // window has not moved.
        panel->move(100, 40);
    }

    // The primary screen's full geometry, used for the docking edge positions and the summon
    // placement.
    QRect screen() const { return QGuiApplication::primaryScreen()->geometry(); }

    // Mouse events as the window gets them, at global positions.
    void mouse(QEvent::Type type, const QPoint& global, Qt::MouseButton button, Qt::MouseButtons held)
    {
        // Local coordinates are measured from the window's top-left, shadow margin included, so a
        // point made by at(x, y) arrives as (x, y).
        const QPoint local = global - panel->pos();
        QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
        // Delivered synchronously: the panel has handled the event before the next line runs.
        QApplication::sendEvent(panel.get(), &event);
    }
    void press(const QPoint& global) { mouse(QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton); }
    // A move with the left button held is a drag; hover sends the same move with nothing held.
    void drag_to(const QPoint& global) { mouse(QEvent::MouseMove, global, Qt::NoButton, Qt::LeftButton); }
    void hover(const QPoint& global) { mouse(QEvent::MouseMove, global, Qt::NoButton, Qt::NoButton); }
    void release(const QPoint& global) { mouse(QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton); }
    // A global position from window coordinates.
    QPoint at(int x, int y) const { return panel->pos() + QPoint(x, y); }

    // The position docking reads on each poll; tests reassign it to put the pointer over the panel
    // or away from it.
    Point pointer{700, 500};
};

}  // namespace

// Each slot builds its own fixture, so no window, setting or scheduler time carries over from one
// test to the next.
class TestDockPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void right_border_resize_stores_the_zoom()
    {
        DockFixture f;
        // Window x 601 is past the container's right edge at 16 + 580 = 596 but inside the 16 px
        // margin, so the press picks the right border.
        const QPoint start = f.at(16 + 580 + 5, 300);  // in the shadow margin, within the band
        f.press(start);
        f.drag_to(start + QPoint(20, 9));
        f.drag_to(start + QPoint(50, 3));  // applied from the press, not from the last step
        // Width comes from the whole offset since the press, 580 + 50 = 630. The vertical moves of
        // 9 and 3 px leave the height at 680.
        QCOMPARE(f.p->_win_w(), 630);
        QCOMPARE(f.p->_win_h(), 680);
        // The sidebar is 148 scaled by 630 / 580, about 160.8, and is expected as 160.
        QCOMPARE(f.p->_sidebar_w(), 160);
        QCOMPARE(f.p->sidebar_frame()->width(), 160);
        // The window is the container plus 32 (662 × 712), and its origin does not move when the
        // right side is dragged.
        QCOMPARE(f.panel->size(), QSize(662, 712));
        QCOMPARE(f.panel->pos(), QPoint(100, 40));
        QCOMPARE(f.p->container()->geometry(), QRect(16, 16, 630, 680));
        f.release(start + QPoint(50, 3));
        // The zoom is written only on release, in memory and on disk: 630 / 580 ≈ 1.086, stored as
        // 1.09.
        QCOMPARE(f.dm->settings["zoom"].get<double>(), 1.09);
        QCOMPARE(f.on_disk()["settings"]["zoom"].get<double>(), 1.09);
        QCOMPARE(f.p->_win_w(), 630);  // the size stays until the zoom is applied again
        // Resizing never docks the panel.
        QVERIFY(!f.p->dock().docked());
    }

    void left_and_top_borders_keep_the_opposite_sides()
    {
        DockFixture f;
        // The container's top-left corner, window (16, 16): dragging it by (-40, 30) moves the
        // left side out by 40 and the top down by 30.
        const QPoint start = f.at(16, 16);
        f.press(start);
        f.drag_to(start + QPoint(-40, 30));
        // The right and bottom stay where they were. The window moves to (60, 70) and measures
        // (580 + 40 + 32) × (680 − 30 + 32).
        QCOMPARE(f.panel->geometry(), QRect(60, 70, 652, 682));
        QCOMPARE(f.p->_win_w(), 620);
        QCOMPARE(f.p->_win_h(), 650);
        f.release(start + QPoint(-40, 30));
        // The zoom 1.07 matches the width ratio 620 / 580 ≈ 1.069, not the height ratio.
        QCOMPARE(f.dm->settings["zoom"].get<double>(), 1.07);
    }

    void too_small_changes_nothing_and_keeps_the_last_size_that_passed()
    {
        DockFixture f;
        // Window (19, 693) is 3 px inside the container's bottom-left corner, so the press resizes
        // both the left and bottom sides.
        const QPoint start = f.at(16 + 3, 16 + 680 - 3);  // the bottom-left corner
        f.press(start);
        f.drag_to(start + QPoint(201, -50));  // visible width 379: ignored, height and all
        // A width of 580 − 201 = 379 is below the accepted 380, so the whole step is dropped, the
        // height change with it.
        QCOMPARE(f.panel->geometry(), QRect(100, 40, 612, 712));
        QCOMPARE(f.p->_win_w(), 580);
        f.drag_to(start + QPoint(100, -50));
        QCOMPARE(f.p->_win_w(), 480);
        QCOMPARE(f.p->_win_h(), 630);
        // Width 330 is rejected again, so the last size that passed, 480 × 630, stays. Each step
        // is judged from the press alone.
        f.drag_to(start + QPoint(250, -50));
        QCOMPARE(f.p->_win_w(), 480);
        QCOMPARE(f.p->_win_h(), 630);
        f.drag_to(start + QPoint(200, -50));  // the smallest width: sidebar raised to 100
        QCOMPARE(f.p->_win_w(), 380);
        // Width 380 is accepted; the sidebar, 148 × 380 / 580 ≈ 97, is held at 100.
        QCOMPARE(f.p->_sidebar_w(), 100);
    }

    void pointer_shapes_data()
    {
        // Positions are in window coordinates. The container spans 16..596 across and 16..696
        // down, so (600, 10) and (606, 300) fall in the shadow margin and (300, 300) well inside.
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<Qt::CursorShape>("shape");
        QTest::addRow("top left") << QPoint(20, 20) << Qt::SizeFDiagCursor;
        QTest::addRow("top right") << QPoint(600, 10) << Qt::SizeBDiagCursor;
        QTest::addRow("right") << QPoint(606, 300) << Qt::SizeHorCursor;
        QTest::addRow("bottom") << QPoint(300, 700) << Qt::SizeVerCursor;
        QTest::addRow("inside") << QPoint(300, 300) << Qt::ArrowCursor;
    }

    void pointer_shapes()
    {
        QFETCH(QPoint, pos);
        QFETCH(Qt::CursorShape, shape);
        DockFixture f;
        // Hovering the right border first leaves a resize cursor set, so the "inside" row checks
        // that the shape is put back to an arrow, not merely left unchanged.
        f.hover(f.at(606, 300));
        f.hover(f.at(pos.x(), pos.y()));
        QCOMPARE(f.panel->cursor().shape(), shape);
        // A release ends any border state, and the cursor returns to an arrow in every row.
        f.release(f.at(pos.x(), pos.y()));
        QCOMPARE(f.panel->cursor().shape(), Qt::ArrowCursor);
    }

    void dragging_a_free_area_moves_the_window()
    {
        DockFixture f;
        // Window y 40 is in the toolbar, at a spot with no button, so the press starts a window
        // move: (100, 40) + (-40, 100) gives (60, 140).
        const QPoint start = f.at(300, 40);
        f.press(start);
        f.drag_to(start + QPoint(-40, 100));
        QCOMPARE(f.panel->pos(), QPoint(60, 140));
        f.release(start + QPoint(-40, 100));
        QVERIFY(!f.p->dock().docked());
        QCOMPARE(f.panel->pos(), QPoint(60, 140));
    }

    // Rows of the sidebar take their presses: dragging one reorders, it does not move the panel.
    void dragging_a_category_row_leaves_the_window()
    {
        DockFixture f;
        CategoryItem* row = f.row(QStringLiteral("A"));
        QVERIFY(row);
        const QPoint local(20, row->height() / 2);
        const QPoint global = row->mapToGlobal(local);
        const QPoint moved = global + QPoint(30, 60);
        // Events go straight to the row widget, with positions mapped into its own coordinates, as
        // if delivered to the child under the pointer.
        const auto send = [&](QEvent::Type type, const QPoint& at, Qt::MouseButtons held) {
            const QPoint in_row = row->mapFromGlobal(at);
            QMouseEvent event(type, in_row, in_row, at,
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                              Qt::NoModifier);
            QApplication::sendEvent(row, &event);
        };
        send(QEvent::MouseButtonPress, global, Qt::LeftButton);
        send(QEvent::MouseMove, moved, Qt::LeftButton);
        // The panel must stay put both during the row drag and after the drop.
        QCOMPARE(f.panel->pos(), QPoint(100, 40));
        send(QEvent::MouseButtonRelease, moved, Qt::NoButton);
        QCOMPARE(f.panel->pos(), QPoint(100, 40));
        QVERIFY(!f.p->dock().docked());
    }

    void click_near_the_left_edge_docks_or_undocks_data()
    {
        QTest::addColumn<bool>("snap_enabled");
        QTest::addRow("snapping on") << true;
        QTest::addRow("snapping off") << false;
    }

    void click_near_the_left_edge_docks_or_undocks()
    {
        QFETCH(bool, snap_enabled);
        DockFixture f(PanelFixture::Json{{"snap_enabled", snap_enabled}});
        // Docking at the top first makes the "snapping off" row check that a plain click clears an
        // existing docking, not only that it creates none.
        f.p->dock().dock_to(QStringLiteral("top"));
        const int left = f.screen().left();
        // The container's left edge is 30 px from the screen's left, near enough to snap when
        // snapping is on.
        f.panel->move(left + 30, 100);
        f.press(f.at(300, 40));
        f.release(f.at(300, 40));  // no movement at all
        if (snap_enabled) {
            QCOMPARE(f.p->dock().docked().value_or(QString()), QStringLiteral("left"));
            // Docked left, the container is flush with the screen edge, and the window is 16 px
            // off-screen for its shadow margin.
            QCOMPARE(f.panel->pos(), QPoint(left - 16, 100));
        } else {
            QVERIFY(!f.p->dock().docked());
            QCOMPARE(f.panel->pos(), QPoint(left + 30, 100));
        }
    }

    void summon_from_away_slides_back()
    {
        DockFixture f;
        f.p->dock().dock_to(QStringLiteral("left"));
        // With the pointer still at (700, 500), the docked panel has slid away by 1500 ms.
        f.scheduler.advance_to(1500);
        QVERIFY(f.p->dock().dock_hidden());
        f.scheduler.advance_to(2000);
        const int away_x = f.panel->pos().x();
        // Slid away, the 612 px window keeps 6 px of itself on the screen.
        QCOMPARE(away_x, f.screen().left() - 612 + 6);

        // Summoning a slid-away panel brings it back and keeps it docked. By 2400 it has slid back
        // to left − 16.
        f.panel->toggle_at_cursor();
        QVERIFY(!f.p->dock().dock_hidden());
        QCOMPARE(f.p->dock().docked().value_or(QString()), QStringLiteral("left"));
        QVERIFY(f.panel->isVisible());
        f.scheduler.advance_to(2400);
        QCOMPARE(f.panel->pos().x(), f.screen().left() - 16);

        // Summoned again while shown and docked: hidden and undocked.
        f.panel->toggle_at_cursor();
        QVERIFY(!f.panel->isVisible());
        QVERIFY(!f.p->dock().docked());
    }

    // Summoned from away (the hotkey, the tray, a second start), the panel comes out where the
    // pointer is not: it stays until the pointer has been over it and left, as an undocked
    // panel would, or until it loses the activation.
    void a_summoned_panel_stays_until_the_pointer_has_been_in_and_out_data()
    {
        QTest::addColumn<bool>("enters");
        QTest::addColumn<bool>("deactivated");
        QTest::addRow("the pointer comes and goes") << true << false;
        QTest::addRow("the pointer never comes, the activation goes") << false << true;
    }
    void a_summoned_panel_stays_until_the_pointer_has_been_in_and_out()
    {
        QFETCH(bool, enters);
        QFETCH(bool, deactivated);
        DockFixture f;
        f.p->dock().dock_to(QStringLiteral("left"));
        f.pointer = {900, 500};  // right of the docked window, as a hotkey leaves it
        f.scheduler.advance_to(2000);
        QVERIFY(f.p->dock().dock_hidden());

        f.panel->toggle_at_cursor();
        QVERIFY(!f.p->dock().dock_hidden());
        // Activation is granted by hand so that the later setActiveWindow(nullptr) is a real loss
        // of activation.
        QApplication::setActiveWindow(f.panel.get());  // as the window system grants it
        // Five seconds with the pointer never over it: a summoned panel must not slide away on
        // that alone.
        f.scheduler.advance_to(7000);
        QVERIFY2(!f.p->dock().dock_hidden(), "slid away before the pointer came");
        QVERIFY(f.panel->isVisible());

        int gone_from = 0;
        if (enters) {
            f.pointer = {300, 300};
            f.scheduler.advance_to(8000);
            QVERIFY(!f.p->dock().dock_hidden());
            f.pointer = {900, 500};
            // The pointer leaves at 8000, and the slide is due 600 ms later.
            gone_from = 8000 + 600;
        }
        if (deactivated) {
            QApplication::setActiveWindow(nullptr);
            // The activation goes at 7000, and the slide is due 300 ms later.
            gone_from = 7000 + 300;
        }
        // Still shown 1 ms before the deadline, and hidden within 120 ms after it.
        f.scheduler.advance_to(gone_from - 1);
        QVERIFY(!f.p->dock().dock_hidden());
        f.scheduler.advance_to(gone_from + 120);
        QVERIFY(f.p->dock().dock_hidden());
    }

    void summon_after_a_hide_undocks_and_opens_at_the_pointer()
    {
        DockFixture f;
        f.p->dock().dock_to(QStringLiteral("left"));
        QTest::keyClick(f.panel.get(), Qt::Key_Escape);  // hides, stays docked
        QVERIFY(!f.panel->isVisible());
        QVERIFY(f.p->dock().docked());
        f.scheduler.advance_to(1500);  // a hidden panel never slides
        QVERIFY(!f.p->dock().dock_hidden());
        // On a hidden, docked panel, summon_at undocks it and places the 580 × 680 container where
        // summon_position puts it; the window sits 16 px up and left of that corner.
        f.summon_at(QPoint(200, 300));
        QVERIFY(!f.p->dock().docked());
        const QRect s = f.screen();
        const Point corner =
            nimbrel::summon_position({200, 300}, 580, 680, {s.x(), s.y(), s.width(), s.height()});
        QCOMPARE(f.panel->pos(), QPoint(corner.x - 16, corner.y - 16));
    }

    void losing_the_activation_docked_slides_away_300_later()
    {
        DockFixture f;
        f.p->dock().dock_to(QStringLiteral("left"));
        f.pointer = {300, 300};  // over the panel
        // The pointer is over the panel until 1500, then at x = 0 for 120 ms, which is too short
        // to slide, then back over it.
        f.scheduler.advance_to(1500);
        f.pointer = {0, 300};
        f.scheduler.advance_to(1620);
        QVERIFY(!f.p->dock().dock_hidden());
        f.pointer = {300, 300};

        QApplication::setActiveWindow(nullptr);
        QVERIFY(f.panel->isVisible());  // docked: it does not hide
        f.scheduler.advance_to(1919);
        QVERIFY(!f.p->dock().dock_hidden());
        // The activation was lost at 1620; the slide comes at 1920, exactly 300 ms later, although
        // the pointer is over the panel.
        f.scheduler.advance_to(1920);
        QVERIFY(f.p->dock().dock_hidden());
    }
};

QTEST_MAIN(TestDockPanel)
#include "test_dock_panel.moc"
