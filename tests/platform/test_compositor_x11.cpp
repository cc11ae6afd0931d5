#include <QtTest>

#include "platform/compositor.h"
#include "platform/private_display.h"

// The compositor is seen when it starts and when it stops, by asking again.
class TestCompositorX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_compositing_manager_is_seen()
    {
        PrivateDisplay display;
        if (QStandardPaths::findExecutable("xcompmgr").isEmpty() || !display.start())
            QSKIP("needs Xvfb and xcompmgr");
        auto compositor = nimbrel::platform::make_compositor();
        QVERIFY(!compositor->running());
        QProcess manager;
        manager.start("xcompmgr", {});
        QVERIFY(manager.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(compositor->running(), 5000);
        manager.kill();
        manager.waitForFinished(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!compositor->running(), 5000);
    }

    // Not on X11 at all: the display server composites (Wayland).
    void no_display_means_compositing()
    {
        const QByteArray previous = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":9876");
        QVERIFY(nimbrel::platform::make_compositor()->running());
        qputenv("DISPLAY", previous);
    }
};

QTEST_GUILESS_MAIN(TestCompositorX11)
#include "test_compositor_x11.moc"
