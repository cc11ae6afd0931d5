/*
 * Checks display_problem. It reads argv and the environment the way Qt's platform choice does, and
 * gives an empty string when no X display is needed or when the chosen display connects, and a
 * message otherwise. The helper problem builds an argv with the program name first and a null
 * pointer last. The byte arrays behind argv stay alive until the call returns. init saves DISPLAY
 * and QT_QPA_PLATFORM and cleanup restores them around each test, since every row sets or unsets
 * them.
 */
#include <QtTest>

#include "platform/display.h"
#include "platform/private_display.h"

// What the program asks before Qt opens the display: which display Qt will use, and whether it
// opens, from the same arguments and environment that Qt reads.
class TestDisplayX11 : public QObject {
    Q_OBJECT

    static std::string problem(QStringList args)
    {
        args.prepend(QStringLiteral("nimbrel"));
        std::vector<QByteArray> bytes;
        for (const QString& arg : args)
            bytes.push_back(arg.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        // argv ends with a null pointer as a main's argv does, but argc counts only the real
        // arguments.
        argv.push_back(nullptr);
        return nimbrel::platform::display_problem(int(bytes.size()), argv.data());
    }

private Q_SLOTS:
    void init()
    {
        _display = qgetenv("DISPLAY");
        _platform = qgetenv("QT_QPA_PLATFORM");
    }
    void cleanup()
    {
        qputenv("DISPLAY", _display);
        qputenv("QT_QPA_PLATFORM", _platform);
    }

    void asks_for_the_display_qt_will_open_data()
    {
        QTest::addColumn<QString>("display");   // "-": unset
        QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM; "-": unset
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("problem");
        const QString none = QStringLiteral("-");
        QTest::addRow("no DISPLAY") << none << none << QStringList() << "DISPLAY is not set";
        QTest::addRow("an empty DISPLAY") << "" << none << QStringList() << "DISPLAY is not set";
        // No server is expected on :9876, so the connection fails and the message names that
        // display.
        QTest::addRow("a display no server answers") << ":9876" << none << QStringList()
                                                     << "cannot connect to the X display \":9876\"";
        QTest::addRow("X11 named") << ":9876" << "xcb" << QStringList()
                                   << "cannot connect to the X display \":9876\"";
        // Only the first entry of a platform list counts. With xcb first, the X display is
        // checked.
        QTest::addRow("X11 first of a list") << ":9876" << "xcb;wayland" << QStringList()
                                             << "cannot connect to the X display \":9876\"";
        // A -display option overrides DISPLAY, and so does the two-dash form below.
        QTest::addRow("the display option wins") << ":0" << none << QStringList{"-display", ":9875"}
                                                 << "cannot connect to the X display \":9875\"";
        QTest::addRow("with two dashes") << ":0" << none << QStringList{"--display", ":9875"}
                                         << "cannot connect to the X display \":9875\"";
        // With another platform chosen, no X display is checked, and the result is empty even
        // though DISPLAY is unset.
        QTest::addRow("another platform by the environment") << none << "offscreen" << QStringList() << "";
        QTest::addRow("another platform first in a list") << none << "wayland;xcb" << QStringList() << "";
        QTest::addRow("another platform by the option") << none << "xcb"
                                                       << QStringList{"-platform", "offscreen"} << "";
    }
    void asks_for_the_display_qt_will_open()
    {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QStringList, args);
        QFETCH(QString, problem);
        // "-" unsets the variable, while an empty string sets it to empty. Both count as not set.
        display == QLatin1String("-") ? qunsetenv("DISPLAY") : qputenv("DISPLAY", display.toLocal8Bit());
        platform == QLatin1String("-") ? qunsetenv("QT_QPA_PLATFORM")
                                       : qputenv("QT_QPA_PLATFORM", platform.toLocal8Bit());
        QCOMPARE(QString::fromStdString(TestDisplayX11::problem(args)), problem);
    }

    void a_running_server_is_no_problem()
    {
        PrivateDisplay display;
        if (!display.start())
            QSKIP("needs Xvfb");
        // With the platform unset X11 is assumed, and DISPLAY now names the private server, so the
        // result is empty.
        qunsetenv("QT_QPA_PLATFORM");
        QCOMPARE(QString::fromStdString(problem({})), QString());
    }

private:
    QByteArray _display;
    QByteArray _platform;
};

QTEST_GUILESS_MAIN(TestDisplayX11)
#include "test_display_x11.moc"
