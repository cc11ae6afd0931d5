/*
 * Table-driven Qt Test cases for the pure geometry helpers behind the dockable panel: edge hit
 * testing and cursors, resize limits, sidebar width and zoom, edge snapping, docked and slid-away
 * positions with the reveal strip, pointer detection at an edge, slide stepping and floor
 * division. Each *_data slot fills named columns row by row, and QtTest then runs the matching
 * slot once per row, which reads them back with QFETCH and compares them with what the nimbrel
 * function returns. The only state the cases share is the constants below.
 */
#include <QtTest>

#include "panel/dock_geometry.h"

using nimbrel::Point;
using nimbrel::Rect;

// These registrations let the value types, the cursor enum and the optional rectangle be stored in
// QTest data columns and fetched again.
Q_DECLARE_METATYPE(Point)
Q_DECLARE_METATYPE(Rect)
Q_DECLARE_METATYPE(Qt::CursorShape)
Q_DECLARE_METATYPE(std::optional<Rect>)

namespace {

// A 580 × 680 panel: its border lines are at x = 16 and 596, y = 16 and 696.
constexpr int W = 580;
constexpr int H = 680;
const Rect SCREEN{0, 0, 1920, 1080};
const Rect SHIFTED{-1280, 200, 1280, 1024};  // a primary screen away from the origin

}  // namespace

class TestDockGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows pin the band around each border line to 11 pixels on either side. With the top line
    // at y = 16, both 27 and 5 are "t", while 28 and 4 are not. Corners combine the two letters.
    void hit_test_data()
    {
        QTest::addColumn<Point>("pos");
        QTest::addColumn<QString>("edge");
        QTest::addColumn<Qt::CursorShape>("cursor");

        QTest::addRow("middle") << Point{300, 300} << "" << Qt::ArrowCursor;
        QTest::addRow("11 below the top line") << Point{300, 27} << "t" << Qt::SizeVerCursor;
        QTest::addRow("12 below the top line") << Point{300, 28} << "" << Qt::ArrowCursor;
        QTest::addRow("11 out in the margin") << Point{300, 5} << "t" << Qt::SizeVerCursor;
        QTest::addRow("12 out in the margin") << Point{300, 4} << "" << Qt::ArrowCursor;
        QTest::addRow("bottom") << Point{300, 696 - 11} << "b" << Qt::SizeVerCursor;
        QTest::addRow("left") << Point{16 + 11, 300} << "l" << Qt::SizeHorCursor;
        QTest::addRow("right") << Point{596 + 11, 300} << "r" << Qt::SizeHorCursor;
        // 596 − 12 = 584 lies just inside the band's inner limit, so the point is no longer on the
        // right edge.
        QTest::addRow("right 12 in") << Point{596 - 12, 300} << "" << Qt::ArrowCursor;
        QTest::addRow("top left") << Point{20, 20} << "tl" << Qt::SizeFDiagCursor;
        QTest::addRow("top right") << Point{590, 10} << "tr" << Qt::SizeBDiagCursor;
        // The exact crossing of the bottom and left lines counts as the corner.
        QTest::addRow("bottom left") << Point{16, 696} << "bl" << Qt::SizeBDiagCursor;
        QTest::addRow("bottom right") << Point{600, 700} << "br" << Qt::SizeFDiagCursor;
    }

    void hit_test()
    {
        QFETCH(Point, pos);
        QFETCH(QString, edge);
        QFETCH(Qt::CursorShape, cursor);
        // hit_test works in panel-window coordinates and needs the panel size to place the right
        // and bottom lines. edge_cursor maps the letters: vertical for t and b, horizontal for l
        // and r, FDiag for tl and br, and BDiag for tr and bl.
        QCOMPARE(nimbrel::hit_test(pos, W, H), edge);
        QCOMPARE(nimbrel::edge_cursor(edge), cursor);
    }

    void hit_test_small_panel()
    {
        // On a panel narrower than the two bands together the top/left letters win.
        QCOMPARE(nimbrel::hit_test({20, 20}, 10, 10), QStringLiteral("tl"));
    }

    // The 612 × 712 window is the 580 × 680 panel plus a 16-pixel margin on each side. An edge
    // only takes the delta component on its own axis, so "right +50" ignores the 7 on y and gives
    // 612 + 50 = 662.
    void resize_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<Point>("delta");
        QTest::addColumn<std::optional<Rect>>("result");

        // The window of a 580 × 680 panel at (100, 50).
        QTest::addRow("right +50") << "r" << Point{50, 7} << std::optional<Rect>(Rect{100, 50, 662, 712});
        QTest::addRow("bottom -100") << "b" << Point{3, -100} << std::optional<Rect>(Rect{100, 50, 612, 612});
        QTest::addRow("left keeps the right side")
            << "l" << Point{-40, 0} << std::optional<Rect>(Rect{60, 50, 652, 712});
        QTest::addRow("top keeps the bottom")
            << "t" << Point{0, 30} << std::optional<Rect>(Rect{100, 80, 612, 682});
        QTest::addRow("top left corner")
            << "tl" << Point{10, 20} << std::optional<Rect>(Rect{110, 70, 602, 692});
        // A delta of −200, −360 leaves a 412 × 352 window, which is a 380 × 320 panel and the
        // smallest size accepted.
        QTest::addRow("smallest") << "br" << Point{380 - 580, 320 - 680}
                                  << std::optional<Rect>(Rect{100, 50, 412, 352});
        // Moving the left edge right by 201 leaves a 411-wide window, a 379-wide panel. That is
        // one below the minimum, so no rectangle is returned at all rather than a clamped one.
        QTest::addRow("bottom-left to 379 wide")
            << "bl" << Point{580 - 379, -10} << std::optional<Rect>();
        QTest::addRow("319 high") << "t" << Point{0, 680 - 319} << std::optional<Rect>();
        QTest::addRow("no maximum") << "r" << Point{5000, 0}
                                    << std::optional<Rect>(Rect{100, 50, 5612, 712});
    }

    void resize()
    {
        QFETCH(QString, edge);
        QFETCH(Point, delta);
        QFETCH(std::optional<Rect>, result);
        // The fields are compared one by one, so a mismatch names the exact field that differs.
        const auto got = nimbrel::resize_rect({100, 50, 612, 712}, edge, delta);
        QCOMPARE(got.has_value(), result.has_value());
        if (got) {
            QCOMPARE(got->left, result->left);
            QCOMPARE(got->top, result->top);
            QCOMPARE(got->width, result->width);
            QCOMPARE(got->height, result->height);
        }
    }

    // The expected values fit sidebar = max(100, floor(148 × w ÷ 580)) and zoom = w ÷ 580 rounded
    // to two places. For example, 630 gives 160.8, floored to 160, and 1.086, rounded to 1.09. For
    // 380 the sidebar would be 96.9, so it is raised to 100.
    void sidebar_and_zoom_data()
    {
        QTest::addColumn<int>("visible_w");
        QTest::addColumn<int>("sidebar");
        QTest::addColumn<double>("zoom");

        QTest::addRow("base") << 580 << 148 << 1.0;
        QTest::addRow("+50") << 630 << 160 << 1.09;
        QTest::addRow("smallest raised to 100") << 380 << 100 << 0.66;
        QTest::addRow("just above 100") << 392 << 100 << 0.68;
        QTest::addRow("exact quarter") << 725 << 185 << 1.25;
        QTest::addRow("rounds down") << 582 << 148 << 1.0;
        QTest::addRow("rounds up") << 583 << 148 << 1.01;
    }

    void sidebar_and_zoom()
    {
        QFETCH(int, visible_w);
        QFETCH(int, sidebar);
        QFETCH(double, zoom);
        QCOMPARE(nimbrel::sidebar_width(visible_w), sidebar);
        // QCOMPARE on doubles is a fuzzy comparison, so 1.09 matches the computed value without an
        // exact binary match.
        QCOMPARE(nimbrel::zoom_for_width(visible_w), zoom);
    }

    // A window snaps when its outer edge is within 30 pixels of the screen edge or past it. Left
    // is tried before right, and right before top. The bottom never snaps.
    void snap_data()
    {
        QTest::addColumn<Rect>("window");
        QTest::addColumn<Rect>("screen");
        QTest::addColumn<QString>("edge");  // empty: undock

        QTest::addRow("left within 30") << Rect{30, 300, 612, 712} << SCREEN << "left";
        QTest::addRow("left 31 away") << Rect{31, 300, 612, 712} << SCREEN << "";
        QTest::addRow("left off screen") << Rect{-300, 300, 612, 712} << SCREEN << "left";
        QTest::addRow("left wins over top") << Rect{10, 10, 612, 712} << SCREEN << "left";
        // The window's right column is left + width − 1, so a left of 1919 − 30 − 611 puts that
        // column 30 short of the screen's last column, 1919.
        QTest::addRow("right within 30") << Rect{1919 - 30 - 611, 300, 612, 712} << SCREEN << "right";
        QTest::addRow("right 31 away") << Rect{1919 - 31 - 611, 300, 612, 712} << SCREEN << "";
        QTest::addRow("right wins over top") << Rect{1300, 0, 612, 712} << SCREEN << "right";
        QTest::addRow("top within 30") << Rect{500, 30, 612, 712} << SCREEN << "top";
        QTest::addRow("top 31 away") << Rect{500, 31, 612, 712} << SCREEN << "";
        QTest::addRow("no bottom docking") << Rect{500, 1080 - 712, 612, 712} << SCREEN << "";
        // Distances are measured from the screen's own origin: −1250 is 30 from the left edge at
        // −1280, and y = 230 is 30 below the top at 200.
        QTest::addRow("shifted screen left") << Rect{-1250, 800, 612, 712} << SHIFTED << "left";
        QTest::addRow("shifted screen top") << Rect{-900, 230, 612, 712} << SHIFTED << "top";
        QTest::addRow("shifted screen free") << Rect{-900, 231, 612, 712} << SHIFTED << "";
    }

    void snap()
    {
        QFETCH(Rect, window);
        QFETCH(Rect, screen);
        QFETCH(QString, edge);
        // value_or turns the no-edge result into an empty string, so it can be compared with the
        // empty rows.
        QCOMPARE(nimbrel::snap_edge(window, screen).value_or(QString()), edge);
    }

    // Edges shared with another monitor are passed over; the next rule that holds wins.
    void snap_on_outer_edges_data()
    {
        QTest::addColumn<Rect>("window");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("top");
        QTest::addColumn<QString>("edge");
        // The flags say whether each edge is outer and may be docked to. A shared edge is skipped
        // even when the window is within reach, and the next rule that holds then decides.
        QTest::addRow("shared left") << Rect{10, 300, 612, 712} << false << true << true << "";
        QTest::addRow("shared left, top holds") << Rect{10, 10, 612, 712} << false << true << true << "top";
        QTest::addRow("shared right") << Rect{1300, 300, 612, 712} << true << false << true << "";
        QTest::addRow("shared top") << Rect{500, 0, 612, 712} << true << true << false << "";
        QTest::addRow("shared right, top holds") << Rect{1300, 0, 612, 712} << true << false << true << "top";
        QTest::addRow("all shared") << Rect{0, 0, 612, 712} << false << false << false << "";
    }

    void snap_on_outer_edges()
    {
        QFETCH(Rect, window);
        QFETCH(bool, left);
        QFETCH(bool, right);
        QFETCH(bool, top);
        QFETCH(QString, edge);
        // The braced triple is passed in left, right, top order, the same order as the data
        // columns.
        QCOMPARE(nimbrel::snap_edge(window, SCREEN, {left, right, top}).value_or(QString()), edge);
    }

    // Docked positions push the 16-pixel margin off screen, so the panel border touches the edge,
    // e.g. 1919 − 612 + 16 = 1323. Slid-away positions leave 6 window pixels on screen (−606 = 6 −
    // 612). The strip is 4 pixels thick, half the window's length, and centred, e.g. 712 ÷ 2 = 356
    // starting 178 in.
    void dock_places_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<Rect>("screen");
        QTest::addColumn<Point>("docked");
        QTest::addColumn<Point>("away");
        QTest::addColumn<Rect>("strip");

        // The window 612 × 712 at (200, 150).
        QTest::addRow("left") << "left" << SCREEN << Point{-16, 150} << Point{-606, 150}
                              << Rect{0, 150 + 178, 4, 356};
        QTest::addRow("right") << "right" << SCREEN << Point{1919 - 612 + 16, 150}
                               << Point{1919 - 6, 150} << Rect{1919 - 4, 150 + 178, 4, 356};
        QTest::addRow("top") << "top" << SCREEN << Point{200, -16} << Point{200, -706}
                             << Rect{200 + 153, 0, 306, 4};
        // On the shifted screen every position is taken relative to its origin: left docks at
        // −1280 − 16, and top docks at 200 − 16 = 184.
        QTest::addRow("left shifted") << "left" << SHIFTED << Point{-1296, 150}
                                      << Point{-1280 - 606, 150} << Rect{-1280, 328, 4, 356};
        QTest::addRow("top shifted") << "top" << SHIFTED << Point{200, 184}
                                     << Point{200, 200 - 706} << Rect{353, 200, 306, 4};
    }

    void dock_places()
    {
        QFETCH(QString, edge);
        QFETCH(Rect, screen);
        QFETCH(Point, docked);
        QFETCH(Point, away);
        QFETCH(Rect, strip);
        const Rect window{200, 150, 612, 712};
        QCOMPARE(nimbrel::docked_position(edge, window, screen), docked);
        QCOMPARE(nimbrel::away_position(edge, window, screen), away);
        const Rect got = nimbrel::dock_strip_rect(edge, window, screen);
        QCOMPARE(got.left, strip.left);
        QCOMPARE(got.top, strip.top);
        QCOMPARE(got.width, strip.width);
        QCOMPARE(got.height, strip.height);
    }

    void strip_halves_floor()
    {
        // With a 715-high window the half (357.5) and the quarter (178.75) are both floored.
        const Rect got = nimbrel::dock_strip_rect(QStringLiteral("left"), {0, 0, 613, 715}, SCREEN);
        QCOMPARE(got.top, 178);
        QCOMPARE(got.height, 357);
    }

    // The band is 9 pixels deep: x 0 to 8 on the left, 1911 to 1919 on the right, and y 0 to 8 at
    // the top. The pointer must also lie within the screen's span along the edge.
    void pointer_at_edge_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<Point>("pointer");
        QTest::addColumn<bool>("at_edge");

        QTest::addRow("left band") << "left" << Point{8, 1079} << true;
        QTest::addRow("left past the band") << "left" << Point{9, 500} << false;
        QTest::addRow("right band") << "right" << Point{1911, 0} << true;
        QTest::addRow("right past the band") << "right" << Point{1910, 0} << false;
        QTest::addRow("top band") << "top" << Point{1900, 8} << true;
        QTest::addRow("top past the band") << "top" << Point{0, 9} << false;
        // On a monitor beside this one the pointer is not at this monitor's edge.
        QTest::addRow("right band, monitor below") << "right" << Point{1915, 1080} << false;
        QTest::addRow("left band, monitor above") << "left" << Point{0, -1} << false;
        QTest::addRow("top band, monitor to the right") << "top" << Point{1920, 0} << false;
    }

    void pointer_at_edge()
    {
        QFETCH(QString, edge);
        QFETCH(Point, pointer);
        QFETCH(bool, at_edge);
        QCOMPARE(nimbrel::pointer_at_edge(edge, pointer, SCREEN), at_edge);
    }

    // Each step moves a third of the remaining distance, floored, until both axes are within 2 and
    // the slide snaps to the target. For +100 that gives 33, then 22 of the remaining 67, and so
    // on. Flooring makes the negative steps larger, −100 giving −34 first, so that side ends in
    // fewer steps.
    void slide_steps_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<QList<int>>("steps");  // the moves before the final snap

        QTest::addRow("+100") << 100 << QList<int>{33, 22, 15, 10, 6, 4, 3, 2, 1, 1, 1};
        QTest::addRow("-100") << -100 << QList<int>{-34, -22, -15, -10, -7, -4, -3, -2, -1};
        QTest::addRow("within 2 snaps at once") << 2 << QList<int>{};
        QTest::addRow("-3") << -3 << QList<int>{-1};
    }

    void slide_steps()
    {
        QFETCH(int, distance);
        QFETCH(QList<int>, steps);
        // The same distance on each axis in turn, the other axis already there.
        for (const bool on_x : {true, false}) {
            Point at{500, 400};
            const Point target = on_x ? Point{500 + distance, 400} : Point{500, 400 + distance};
            QList<int> moves;
            // The guard caps a slide that never reports done, so the test fails on the comparison
            // instead of looping forever.
            for (int guard = 0; guard < 100; ++guard) {
                const nimbrel::SlideStep step = nimbrel::slide_step(at, target);
                if (step.done) {
                    QCOMPARE(step.to, target);
                    break;
                }
                moves << (on_x ? step.to.x - at.x : step.to.y - at.y);
                // The axis that is already on target must never be moved by a step.
                QCOMPARE(on_x ? step.to.y : step.to.x, on_x ? at.y : at.x);
                at = step.to;
            }
            QCOMPARE(moves, steps);
        }
    }

    void slide_both_axes_end_together()
    {
        // A small rest on one axis waits (2 ÷ 3 is 0) while the other still moves; then both snap.
        nimbrel::SlideStep step = nimbrel::slide_step({0, 0}, {30, 2});
        QCOMPARE(step.to, (Point{10, 0}));
        step = nimbrel::slide_step({0, 0}, {30, -2});
        QCOMPARE(step.to, (Point{10, -1}));
        step = nimbrel::slide_step({28, 1}, {30, -1});
        QVERIFY(step.done);
        QCOMPARE(step.to, (Point{30, -1}));
    }

    // Flooring rounds toward minus infinity, unlike C++ integer division, which truncates toward
    // zero: −10 ÷ 3 is −4 here but −3 with the / operator.
    void floor_div_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("q");
        QTest::addRow("-10/3") << -10 << 3 << -4;
        QTest::addRow("2/3") << 2 << 3 << 0;
        QTest::addRow("-2/3") << -2 << 3 << -1;
        QTest::addRow("-9/3") << -9 << 3 << -3;
        QTest::addRow("10/3") << 10 << 3 << 3;
    }

    void floor_div()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, q);
        QCOMPARE(nimbrel::floor_div(a, b), q);
    }
};

// Only values are compared, so a QCoreApplication without widgets is enough.
QTEST_GUILESS_MAIN(TestDockGeometry)
#include "test_dock_geometry.moc"
