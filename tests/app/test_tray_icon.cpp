/*
 * Checks the tray icon's parts: the tooltip built by tray_tooltip from the label that hotkey_label
 * reads out of the settings JSON, the image create_tray_icon paints or loads from a logo file, and
 * TrayIcon's menu and click handling. TrayIcon takes the icon, the hotkey label and three
 * callbacks, for showing the window, opening the settings and restoring a backup. The test counts
 * how often each callback runs while menu actions are triggered and activation signals are
 * emitted. It finally runs the event loop and expects the quit entry to end it with code 0.
 */
#include <QtTest>

#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "ui/style.h"
#include "app/tray_icon.h"

class TestTrayIcon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs settings JSON text with the expected tooltip; a hotkey that is missing or not
    // a string falls back to the double Alt text, and the custom label counts only when the hotkey
    // is "custom".
    void tooltip_names_the_hotkey_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("tooltip");
        QTest::addRow("default") << "{}" << QStringLiteral("Nimbrel \u2014 双击 Alt呼出");
        QTest::addRow("double alt") << R"({"hotkey": "double_alt"})"
                                    << QStringLiteral("Nimbrel \u2014 双击 Alt呼出");
        QTest::addRow("middle click") << R"({"hotkey": "middle_click"})"
                                      << QStringLiteral("Nimbrel \u2014 鼠标中键呼出");
        QTest::addRow("custom without label") << R"({"hotkey": "custom"})"
                                              << QStringLiteral("Nimbrel \u2014 自定义呼出");
        QTest::addRow("custom with label")
            << R"({"hotkey": "custom", "custom_hotkey_label": "Ctrl + Shift + Space"})"
            << QStringLiteral("Nimbrel \u2014 Ctrl + Shift + Space呼出");
        QTest::addRow("label ignored unless custom")
            << R"({"hotkey": "middle_click", "custom_hotkey_label": "F9"})"
            << QStringLiteral("Nimbrel \u2014 鼠标中键呼出");
        QTest::addRow("hotkey not a string") << R"({"hotkey": 3})"
                                             << QStringLiteral("Nimbrel \u2014 双击 Alt呼出");
    }

    void tooltip_names_the_hotkey()
    {
        QFETCH(QString, settings);
        // ordered_json parse throws on malformed text, so every row must be valid JSON.
        const auto json = nlohmann::ordered_json::parse(settings.toStdString());
        // QTEST compares the result with this row's "tooltip" column.
        QTEST(tray_tooltip(hotkey_label(json)), "tooltip");
    }

    void painted_image_without_logo()
    {
        // No logo at this path, so the painted 64x64 image is returned.
        const QImage image = create_tray_icon(QStringLiteral("/nonexistent/logo.png"));
        QCOMPARE(image.size(), QSize(64, 64));
        QCOMPARE(qAlpha(image.pixel(1, 1)), 0);      // outside the rounded square
        QCOMPARE(qAlpha(image.pixel(5, 5)), 0);      // cut off by the corner radius
        // A point on the left edge and one near the bottom, both inside the rounded square, must
        // be exactly the accent colour.
        QCOMPARE(QColor(image.pixel(10, 32)), QColor(nimbrel::palette::accent));
        QCOMPARE(QColor(image.pixel(32, 58)), QColor(nimbrel::palette::accent));
        // Some of the square's middle is the white bolt.
        int white = 0;
        // Counts the light pixels (lightness above 200) in the central 40x40 area; over 30 of them
        // show that a bolt was drawn.
        for (int y = 12; y < 52; ++y)
            for (int x = 12; x < 52; ++x)
                white += QColor(image.pixel(x, y)).lightness() > 200;
        QVERIFY(white > 30);
    }

    void logo_png_is_scaled_to_fit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.png"));
        // A 256x128 logo must be scaled by a quarter, to 64x32, to fit the 64x64 icon with its
        // aspect ratio kept.
        QImage logo(256, 128, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        QVERIFY(logo.save(path));
        const QImage image = create_tray_icon(path);
        QCOMPARE(image.size(), QSize(64, 32));
        // The centre of the 64x32 result is still the logo's red.
        QCOMPARE(QColor(image.pixel(32, 16)), QColor(Qt::red));

        // A file that is no image falls back to the painted one.
        QFile broken(dir.filePath(QStringLiteral("broken.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a png");
        broken.close();
        // The broken file gives the painted icon's 64x64 size, not an error or an empty image.
        QCOMPARE(create_tray_icon(broken.fileName()).size(), QSize(64, 64));
    }

    void menu_entries_and_activation()
    {
        int toggles = 0;
        int settings = 0;
        int restores = 0;
        // The last argument is passed as nullptr; the label "双击 Alt" must reach the tooltip
        // unchanged.
        TrayIcon tray(create_tray_icon(QString()), QStringLiteral("双击 Alt"),
                      [&toggles] { ++toggles; }, [&settings] { ++settings; },
                      [&restores] { ++restores; }, nullptr);
        QCOMPARE(tray.toolTip(), QStringLiteral("Nimbrel \u2014 双击 Alt呼出"));
        // The menu given to the system tray is the same object that menu() returns.
        QCOMPARE(tray.contextMenu(), tray.menu());
        QStringList entries;
        for (QAction* action : tray.menu()->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // The action indexes used below follow this order: 0 show the window, 2 settings, 3
        // restore, 5 quit.
        QCOMPARE(entries, (QStringList{"显示窗口", "-", "设置", "恢复备份…", "-", "退出"}));
        QCOMPARE(tray.menu()->styleSheet(), nimbrel::menu_style());

        // A single click (Trigger) toggles the window; the context, double, middle and unknown
        // reasons below must leave the count at 1.
        Q_EMIT tray.activated(QSystemTrayIcon::Trigger);
        QCOMPARE(toggles, 1);
        for (auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick,
                            QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown})
            Q_EMIT tray.activated(reason);
        QCOMPARE(toggles, 1);

        tray.menu()->actions().at(0)->trigger();
        QCOMPARE(toggles, 2);
        tray.menu()->actions().at(2)->trigger();
        QCOMPARE(settings, 1);
        tray.menu()->actions().at(3)->trigger();
        QCOMPARE(restores, 1);
        // Restoring does not also open the settings.
        QCOMPARE(settings, 1);

        // "退出" ends the event loop.
        QTimer::singleShot(0, tray.menu()->actions().at(5), &QAction::trigger);
        // If quitting fails to end the loop, the watchdog ends it after 5 s with 99, so the test
        // fails instead of hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(TestTrayIcon)
#include "test_tray_icon.moc"
