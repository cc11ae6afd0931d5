#include <QtTest>

#include "panel/panel_geometry.h"

using nimbrel::Point;
using nimbrel::Rect;

Q_DECLARE_METATYPE(Point)
Q_DECLARE_METATYPE(Rect)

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
        QTest::addRow("no clamp") << Point{100, 500} << 580 << 680 << big << Point{112, 160};
        // Right edge: the container ends 12 + 32 px left of the pointer.
        QTest::addRow("right edge opens left")
            << Point{1900, 500} << 580 << 680 << hd << Point{1900 - 580 - 44, 160};
        QTest::addRow("last column still fits")
            << Point{1919 - 580 - 32 - 12, 500} << 580 << 680 << hd << Point{1919 - 580 - 32, 160};
        QTest::addRow("one past fits opens left")
            << Point{1919 - 580 - 32 - 11, 500} << 580 << 680 << hd
            << Point{1919 - 580 - 32 - 11 - 580 - 44, 160};
        // Too narrow for either side: the left clamp wins.
        QTest::addRow("narrow screen left clamp")
            << Point{300, 500} << 580 << 680 << Rect{0, 0, 800, 1440} << Point{4, 160};
        QTest::addRow("top clamp") << Point{100, 20} << 580 << 680 << hd << Point{112, 4};
        QTest::addRow("bottom clamp")
            << Point{100, 1000} << 580 << 680 << hd << Point{112, 1079 - 680 - 32 - 4};
        // Taller than the space: the bottom test runs last and wins over the top one.
        QTest::addRow("bottom wins when too tall")
            << Point{100, 300} << 580 << 680 << Rect{0, 0, 1280, 600} << Point{112, 599 - 680 - 36};
        QTest::addRow("odd height floors")
            << Point{100, 500} << 580 << 681 << big << Point{112, 160};
        QTest::addRow("screen not at origin")
            << Point{-1900, -500} << 580 << 680 << Rect{-1920, -1080, 1920, 1080}
            << Point{-1888, -840};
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

    void zoom_sizes_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("large");
        QTest::addColumn<int>("win_w");
        QTest::addColumn<int>("win_h");
        QTest::addColumn<int>("sidebar_w");
        QTest::addColumn<int>("font_pt");

        QTest::addRow("1.0") << 1.0 << false << 580 << 680 << 148 << 10;
        QTest::addRow("1.0 large") << 1.0 << true << 580 << 680 << 148 << 11;
        QTest::addRow("1.25") << 1.25 << false << 725 << 850 << 185 << 12;
        QTest::addRow("1.25 large") << 1.25 << true << 725 << 850 << 185 << 13;
        QTest::addRow("0.8") << 0.8 << false << 464 << 544 << 118 << 8;
        QTest::addRow("0.8 large") << 0.8 << true << 464 << 544 << 118 << 8;
        QTest::addRow("1.3") << 1.3 << false << 754 << 884 << 192 << 13;
        QTest::addRow("1.3 large") << 1.3 << true << 754 << 884 << 192 << 14;
        // 580 × 1.1 is 638.0000000000001 in binary floating point; 680 × 1.1 is 748.0000000000001.
        QTest::addRow("1.1") << 1.1 << false << 638 << 748 << 162 << 11;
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
        QCOMPARE(nimbrel::font_point_size(zoom, large), sizes.font_pt);
    }

    void hold_on_screen_data()
    {
        QTest::addColumn<Rect>("window");
        QTest::addColumn<Point>("to");
        QTest::addRow("inside stays") << Rect{100, 50, 757, 700} << Point{100, 50};
        QTest::addRow("past right") << Rect{600, 50, 757, 700} << Point{1279 - 757, 50};
        QTest::addRow("past bottom") << Rect{100, 300, 757, 700} << Point{100, 799 - 700};
        QTest::addRow("larger than screen") << Rect{100, 100, 1400, 900} << Point{0, 0};
    }

    void hold_on_screen()
    {
        QFETCH(Rect, window);
        QFETCH(Point, to);
        const Point got = nimbrel::hold_on_screen(window, Rect{0, 0, 1280, 800});
        QCOMPARE(got.x, to.x);
        QCOMPARE(got.y, to.y);
    }
};

QTEST_GUILESS_MAIN(TestPanelGeometry)
#include "test_panel_geometry.moc"
