/*
 * Table-driven Qt tests for the panel's geometry helpers: where a summoned panel opens beside the
 * pointer, which monitor holds a point, which edges of a monitor have no neighbour beyond them,
 * what sizes a zoom factor gives, and where a window moves to stay on screen. Each test slot pairs
 * with a _data slot that adds columns and rows. QtTest runs the slot once per row, and QFETCH
 * pulls that row's values. Rects read as x, y, width, height, and the expected numbers treat x +
 * width − 1 as the last column. The layout THREE is shared by the monitor and edge tests.
 */
#include <QtTest>

#include "panel/panel_geometry.h"

using nimbrel::Monitor;
using nimbrel::Monitors;
using nimbrel::OuterEdges;
using nimbrel::Point;
using nimbrel::Rect;

// Point, Rect and Monitors must be registered as metatypes before QTest::addColumn and QFETCH can
// carry them through the data table.
Q_DECLARE_METATYPE(Point)
Q_DECLARE_METATYPE(Rect)
Q_DECLARE_METATYPE(Monitors)

namespace {

// Puts the same rect in both rect fields, so each test monitor's two areas coincide.
Monitor monitor(const char* name, Rect full, bool primary = false)
{
    return {name, full, full, primary};
}

// A primary monitor, a second one to its right that is taller and set lower, and a third
// above the primary one, narrower than it:
//
//   +-------+
//   |   C   |
//   +-------+-----+
//   |     A       |+----------+
//   |  (primary)  ||    B     |
//   +-------------+|          |
//                  +----------+
const Monitors THREE = {monitor("A", {0, 768, 1280, 800}, true), monitor("B", {1280, 900, 1920, 1080}),
                        monitor("C", {0, 0, 1024, 768})};

}  // namespace

class TestPanelGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summon_position_data()
    {
        QTest::addColumn<Point>("pointer");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<Rect>("screen");
        QTest::addColumn<Point>("container");

        const Rect big{0, 0, 2560, 1440};
        const Rect hd{0, 0, 1920, 1080};
        // The rule these rows check: x is the pointer's x plus 12, and y is the pointer's y minus
        // h/2. For example, 100 + 12 = 112 and 500 − 340 = 160.
        QTest::addRow("no clamp") << Point{100, 500} << 580 << 680 << big << Point{112, 160};
        // Right edge: the container ends 12 + 32 px left of the pointer.
        QTest::addRow("right edge opens left")
            << Point{1900, 500} << 580 << 680 << hd << Point{1900 - 580 - 44, 160};
        // A pointer at 1295 gives x 1307. Its right end, 1307 + 580, plus a 32 margin lands
        // exactly on column 1919, so the panel still opens to the right.
        QTest::addRow("last column still fits")
            << Point{1919 - 580 - 32 - 12, 500} << 580 << 680 << hd << Point{1919 - 580 - 32, 160};
        // One pixel further right overflows by one, so the panel opens to the left: 1296 − 580 −
        // 44 = 672.
        QTest::addRow("one past fits opens left")
            << Point{1919 - 580 - 32 - 11, 500} << 580 << 680 << hd
            << Point{1919 - 580 - 32 - 11 - 580 - 44, 160};
        // Too narrow for either side: the left clamp wins.
        QTest::addRow("narrow screen left clamp")
            << Point{300, 500} << 580 << 680 << Rect{0, 0, 800, 1440} << Point{4, 160};
        // 20 − 340 would be above the screen, so y is clamped to the 4 px top margin.
        QTest::addRow("top clamp") << Point{100, 20} << 580 << 680 << hd << Point{112, 4};
        // 1000 − 340 = 660 would end at 1340, past row 1079. y is pulled up to 1079 − 680 − 36 =
        // 363, which leaves 32 + 4 below.
        QTest::addRow("bottom clamp")
            << Point{100, 1000} << 580 << 680 << hd << Point{112, 1079 - 680 - 32 - 4};
        // Taller than the space: the bottom test runs last and wins over the top one.
        QTest::addRow("bottom wins when too tall")
            << Point{100, 300} << 580 << 680 << Rect{0, 0, 1280, 600} << Point{112, 599 - 680 - 36};
        // 681 / 2 floors to 340, giving the same y as an even 680.
        QTest::addRow("odd height floors")
            << Point{100, 500} << 580 << 681 << big << Point{112, 160};
        // With negative coordinates the offsets apply unchanged: −1900 + 12 and −500 − 340.
        QTest::addRow("screen not at origin")
            << Point{-1900, -500} << 580 << 680 << Rect{-1920, -1080, 1920, 1080}
            << Point{-1888, -840};
        // The free area of a second monitor with a task bar of 40 along its bottom: the panel
        // keeps off the task bar and off the first monitor.
        QTest::addRow("second monitor, bottom task bar")
            << Point{1300, 1900} << 580 << 680 << Rect{1280, 900, 1920, 1040}
            << Point{1312, 1939 - 680 - 32 - 4};
        // 1290 + 12 + 580 + 32 stays within this screen's last column, 3199, so the panel opens to
        // the right at 1302.
        QTest::addRow("second monitor, near its left edge")
            << Point{1290, 1400} << 580 << 680 << Rect{1280, 900, 1920, 1080} << Point{1302, 1060};
        // The right edge here is column −1, so the panel opens left to −634. 500 − 340 = 160 lies
        // above the screen's top of 200, so y becomes 200 + 4.
        QTest::addRow("monitor on the left, near its right edge")
            << Point{-10, 500} << 580 << 680 << Rect{-1280, 200, 1280, 800}
            << Point{-10 - 580 - 44, 200 + 4};
    }

    void summon_position()
    {
        QFETCH(Point, pointer);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(Rect, screen);
        QFETCH(Point, container);
        const Point got = nimbrel::summon_position(pointer, w, h, screen);
        QCOMPARE(got.x, container.x);
        QCOMPARE(got.y, container.y);
    }

    // The pointer's monitor, or the nearest one when it is between monitors of different sizes.
    void monitor_at_data()
    {
        QTest::addColumn<Point>("pointer");
        QTest::addColumn<QString>("monitor");
        // In THREE, A covers x 0..1279 and y 768..1567, B covers x 1280..3199 and y 900..1979, and
        // C covers x 0..1023 and y 0..767. These rows hit first and last pixels.
        QTest::addRow("primary") << Point{640, 1000} << "A";
        QTest::addRow("right one") << Point{1281, 1979} << "B";
        QTest::addRow("above") << Point{1023, 0} << "C";
        QTest::addRow("first column of B") << Point{1280, 900} << "B";
        QTest::addRow("last row of A") << Point{1279, 1567} << "A";
        // Dead corners of the desktop: nearest monitor.
        QTest::addRow("beside C") << Point{1200, 100} << "C";
        // (1500, 800) is 100 above B but 221 right of A, so B is nearest. Likewise (1200, 100) is
        // 177 right of C and 668 above A.
        QTest::addRow("above B") << Point{1500, 800} << "B";
        QTest::addRow("under A") << Point{300, 1700} << "A";
    }

    void monitor_at()
    {
        QFETCH(Point, pointer);
        QFETCH(QString, monitor);
        const Monitor* found = nimbrel::monitor_at(THREE, pointer);
        QVERIFY(found);
        QCOMPARE(QString::fromStdString(found->name), monitor);
        // An empty list yields no monitor.
        QVERIFY(!nimbrel::monitor_at({}, pointer));
        QCOMPARE(QString::fromStdString(nimbrel::primary_monitor(THREE)->name), QStringLiteral("A"));
    }

    // An edge docks only where no monitor lies beyond it, even along part of it.
    void outer_edges_data()
    {
        QTest::addColumn<Monitors>("monitors");
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("top");
        // B's left edge meets A only over rows 900..1567, which is still enough to make it an
        // inner edge. Bottom edges are not checked.
        QTest::addRow("A: B on the right, C on top") << THREE << 0 << true << false << false;
        QTest::addRow("B: A on part of the left") << THREE << 1 << false << true << true;
        QTest::addRow("C: nothing beyond") << THREE << 2 << true << true << true;
        const Monitors single = {monitor("only", {0, 0, 1920, 1080}, true)};
        QTest::addRow("one monitor") << single << 0 << true << true << true;
        // A gap between monitors is no shared edge: the pointer cannot cross it.
        const Monitors apart = {monitor("L", {0, 0, 1280, 800}, true), monitor("R", {1300, 0, 1280, 800})};
        // L ends at column 1279 and R starts at 1300, leaving a 20 px gap.
        QTest::addRow("apart, left one") << apart << 0 << true << true << true;
        // Touching only at a corner shares no edge.
        const Monitors corner = {monitor("L", {0, 0, 1280, 800}, true), monitor("R", {1280, 800, 1280, 800})};
        QTest::addRow("corner only") << corner << 0 << true << true << true;
        // A monitor that mirrors another is the same place, not a neighbour.
        const Monitors mirror = {monitor("L", {0, 0, 1280, 800}, true), monitor("M", {0, 0, 1280, 800})};
        QTest::addRow("mirrored") << mirror << 0 << true << true << true;
        const Monitors left_of = {monitor("P", {0, 0, 1920, 1080}, true), monitor("L", {-1280, 200, 1280, 800})};
        // L spans columns −1280..−1 and rows 200..999, so it lies along part of P's left edge.
        QTest::addRow("second on the left") << left_of << 0 << false << true << true;
    }

    void outer_edges()
    {
        QFETCH(Monitors, monitors);
        QFETCH(int, which);
        QFETCH(bool, left);
        QFETCH(bool, right);
        QFETCH(bool, top);
        // which indexes the monitor under test within the same list.
        const OuterEdges edges = nimbrel::outer_edges(monitors, monitors[static_cast<std::size_t>(which)]);
        QCOMPARE(edges.left, left);
        QCOMPARE(edges.right, right);
        QCOMPARE(edges.top, top);
    }

    void zoom_sizes_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("large");
        QTest::addColumn<int>("win_w");
        QTest::addColumn<int>("win_h");
        QTest::addColumn<int>("sidebar_w");
        QTest::addColumn<int>("font_pt");

        // The expected sizes are 580, 680 and 148 scaled by the zoom. The font is 10, or 11 when
        // large, scaled likewise.
        QTest::addRow("1.0") << 1.0 << false << 580 << 680 << 148 << 10;
        QTest::addRow("1.0 large") << 1.0 << true << 580 << 680 << 148 << 11;
        // Fractions are floored: 11 × 1.25 = 13.75 gives 13, and 148 × 1.3 = 192.4 gives 192.
        QTest::addRow("1.25") << 1.25 << false << 725 << 850 << 185 << 12;
        QTest::addRow("1.25 large") << 1.25 << true << 725 << 850 << 185 << 13;
        QTest::addRow("0.8") << 0.8 << false << 464 << 544 << 118 << 8;
        QTest::addRow("0.8 large") << 0.8 << true << 464 << 544 << 118 << 8;
        QTest::addRow("1.3") << 1.3 << false << 754 << 884 << 192 << 13;
        QTest::addRow("1.3 large") << 1.3 << true << 754 << 884 << 192 << 14;
        // 580 × 1.1 is 638.0000000000001 in binary floating point; 680 × 1.1 is 748.0000000000001.
        QTest::addRow("1.1") << 1.1 << false << 638 << 748 << 162 << 11;
        // 10 × 0.5 = 5 is lifted to 8, the smallest font size any row expects.
        QTest::addRow("0.5 floor of font") << 0.5 << false << 290 << 340 << 74 << 8;
    }

    void zoom_sizes()
    {
        QFETCH(double, zoom);
        QFETCH(bool, large);
        const nimbrel::ZoomSizes sizes = nimbrel::zoom_sizes(zoom, large);
        QTEST(sizes.win_w, "win_w");
        QTEST(sizes.win_h, "win_h");
        QTEST(sizes.sidebar_w, "sidebar_w");
        QTEST(sizes.font_pt, "font_pt");
        // font_point_size must agree with the font that zoom_sizes returns, for every row.
        QCOMPARE(nimbrel::font_point_size(zoom, large), sizes.font_pt);
    }

    void hold_on_screen_data()
    {
        QTest::addColumn<Rect>("window");
        QTest::addColumn<Point>("to");
        QTest::addRow("inside stays") << Rect{100, 50, 757, 700} << Point{100, 50};
        // The right end x + w is held at column 1279: 1279 − 757 = 522. Past the bottom, likewise,
        // 799 − 700 = 99.
        QTest::addRow("past right") << Rect{600, 50, 757, 700} << Point{1279 - 757, 50};
        QTest::addRow("past bottom") << Rect{100, 300, 757, 700} << Point{100, 799 - 700};
        // A window larger than the screen in both directions is pinned to the top-left corner.
        QTest::addRow("larger than screen") << Rect{100, 100, 1400, 900} << Point{0, 0};
    }

    void hold_on_screen()
    {
        QFETCH(Rect, window);
        QFETCH(Point, to);
        // Every row uses the same 1280 × 800 screen at the origin.
        const Point got = nimbrel::hold_on_screen(window, Rect{0, 0, 1280, 800});
        QCOMPARE(got.x, to.x);
        QCOMPARE(got.y, to.y);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication. The moc include supplies the
// Q_OBJECT code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPanelGeometry)
#include "test_panel_geometry.moc"
