/*
 * Tests the X11 input hooks on a private X server driven by xdotool. Each keyboard event is
 * recorded as "+" or "-" and the key's key_text. The tests check that every key is seen in order,
 * that a second listener gets the same events, and that the mouse listener reports buttons with
 * their position but never the wheel. They also check that killing the server ends only the
 * listener and logs the crash, and that a DISPLAY with nothing behind it makes listener creation
 * throw HookUnavailable. Seen is shared between the callbacks on the listener's thread and the
 * test thread, so every access locks its mutex.
 */
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <mutex>

#include "base/error_log.h"
#include "platform/input_hook.h"
#include "platform/private_display.h"

using nimbrel::platform::Key;
using nimbrel::platform::MouseButton;

namespace {

// What the callbacks saw, collected from the listener's thread.
struct Seen {
    // Callbacks run on the listener's thread, so appending takes the same mutex that every reader
    // takes.
    void add(const QString& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events << event;
    }
    QStringList take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Empties the list and returns its contents in one locked step, so an event that arrives
        // meanwhile goes either into this result or into the next one.
        return std::exchange(events, {});
    }
    // Waits until the warm-up events stop arriving, then forgets them.
    void settle()
    {
        // -1 never equals a count, so the loop waits at least once. It stops after a 250 ms wait
        // that brought nothing new: counts 3, 5, 5 end the loop at the third check.
        int before = -1;
        while (count() != before) {
            before = count();
            QTest::qWait(250);
        }
        // The warm-up events are dropped so the caller compares only what it types afterwards.
        take();
    }
    QString joined()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.join(' ');
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }
    QStringList snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    std::mutex mutex;
    QStringList events;
};

// Turns a Key into the strings the expectations use, such as "h" or "<alt_l>".
QString text(const Key& key)
{
    return QString::fromStdString(nimbrel::platform::key_text(key));
}

}  // namespace

class TestInputHookX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateDisplay> display_;

    // A started keyboard listener that is known to be recording: a first key has reached it.
    std::shared_ptr<nimbrel::platform::KeyboardListener> recording_keyboard(Seen& seen)
    {
        // Both callbacks capture seen by reference, so seen must outlive the listener's events.
        auto listener = nimbrel::platform::make_input_hook()->make_keyboard_listener(
            [&](const Key& k) { seen.add("+" + text(k)); },
            [&](const Key& k) { seen.add("-" + text(k)); });
        listener->start();
        // Escape is typed again on every retry until the listener records something, for up to 5
        // seconds. The macro is wrapped in a lambda because QTRY_VERIFY returns plain void on
        // failure, which a function returning a pointer cannot do.
        [&] { QTRY_VERIFY_WITH_TIMEOUT((display_->xdotool({"key", "Escape"}), seen.count() > 0), 5000); }();
        // Drops Escape's own press and release before the caller types its keys.
        seen.settle();
        return listener;
    }

private Q_SLOTS:
    void initTestCase()
    {
        display_ = std::make_unique<PrivateDisplay>();
        // When the server cannot start, display_ stays null and every test that needs it skips.
        if (!display_->start())
            display_.reset();
    }
    void cleanupTestCase() { display_.reset(); }

    void keyboard_listener_sees_every_key_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("events");
        // Presses are marked "+" and releases "-", joined by spaces in arrival order.
        QTest::addRow("left alt") << QStringList{"Alt_L"} << "+<alt_l> -<alt_l>";
        // xdotool holds the left Alt around the right one on this key map.
        QTest::addRow("right alt") << QStringList{"Alt_R"}
                                   << "+<alt_l> +<alt_r> -<alt_l> -<alt_r>";
        QTest::addRow("AltGr counts as right alt") << QStringList{"ISO_Level3_Shift"}
                                                   << "+<alt_r> -<alt_r>";
        QTest::addRow("alt tab") << QStringList{"alt+Tab"} << "+<alt_l> +<tab> -<alt_l> -<tab>";
        QTest::addRow("letter") << QStringList{"h"} << "+h -h";
        QTest::addRow("shifted digit, released after shift")
            << QStringList{"shift+1"} << "+<shift_l> +! -<shift_l> -!";
        QTest::addRow("named keys") << QStringList{"F5", "Next", "space", "KP_Enter"}
                                    << "+<f5> -<f5> +<page_down> -<page_down> +<space> -<space> "
                                       "+<enter> -<enter>";
        QTest::addRow("ctrl alt letter")
            << QStringList{"ctrl+alt+h"} << "+<ctrl_l> +<alt_l> +h -<ctrl_l> -<alt_l> -h";
    }
    // After the comparison, the test checks that stop ends the listener and that a key typed later
    // records nothing within 200 ms.
    void keyboard_listener_sees_every_key()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, events);
        if (!display_)
            QSKIP("needs Xvfb and xdotool");
        Seen seen;
        auto listener = recording_keyboard(seen);
        display_->xdotool(QStringList{"key", "--delay", "20"} + keys);
        QTRY_COMPARE(seen.joined(), events);
        listener->stop();
        QVERIFY(!listener->is_alive());
        // Clears any event that arrived between the comparison and stop.
        seen.take();
        display_->xdotool({"key", "a"});
        QTest::qWait(200);
        QCOMPARE(seen.count(), 0);
    }

    // Everyone else still gets the keys: a second listener sees what the first one sees.
    void two_listeners_see_the_same_keys()
    {
        if (!display_)
            QSKIP("needs Xvfb and xdotool");
        Seen first;
        Seen second;
        auto a = recording_keyboard(first);
        auto b = recording_keyboard(second);
        // The second listener's warm-up Escape also reached the first listener, so the first one
        // is settled again.
        first.settle();
        display_->xdotool({"key", "--delay", "20", "Alt_L", "Alt_L"});
        // Two taps of Alt_L give two presses and two releases, so 4 events.
        QTRY_COMPARE(first.count(), 4);
        QTRY_COMPARE(second.count(), 4);
        QCOMPARE(first.take(), second.take());
    }

    void mouse_listener_sees_buttons_not_the_wheel()
    {
        if (!display_)
            QSKIP("needs Xvfb and xdotool");
        PrivateDisplay& display = *display_;
        Seen seen;
        auto hook = nimbrel::platform::make_input_hook();
        auto listener = hook->make_mouse_listener([&](int x, int y, MouseButton b, bool pressed) {
            seen.add(QStringLiteral("%1,%2 %3 %4").arg(x).arg(y).arg(int(b)).arg(pressed));
        });
        listener->mark_background();
        listener->start();
        display.xdotool({"mousemove", "30", "40"});
        // The left click is repeated until anything arrives, which shows the listener is
        // recording.
        QTRY_VERIFY_WITH_TIMEOUT((display.xdotool({"click", "1"}), seen.count() > 0), 5000);
        seen.settle();
        // Button 4 is a wheel step; of these two clicks only the middle button may appear.
        display.xdotool({"click", "4"});
        display.xdotool({"click", "2"});
        // On a loaded machine a warm-up click of the left button can still arrive late; only
        // the wheel must never show up.
        const auto not_left = [&seen] {
            QStringList rest = seen.snapshot();
            // Removes events ending in " 0 1" or " 0 0", which are button 0 pressed or released,
            // so a late warm-up click cannot spoil the count.
            rest.erase(std::remove_if(rest.begin(), rest.end(),
                                      [](const QString& e) { return e.endsWith(QLatin1String(" 0 1")) ||
                                                                    e.endsWith(QLatin1String(" 0 0")); }),
                       rest.end());
            return rest;
        };
        QTRY_COMPARE(not_left().size(), 2);
        // The middle button shows as 1, pressed and then released, at the position set by
        // mousemove.
        QCOMPARE(not_left(), (QStringList{"30,40 1 1", "30,40 1 0"}));
        listener->stop();
    }

    // A lost X server ends the listener, not the program.
    void lost_server_ends_only_the_listener()
    {
        QTemporaryDir dir;
        // The log goes into a temporary directory so the crash line can be read back below.
        nimbrel::open_error_log(dir.filePath("error.log").toStdString());
        // A display of its own, not display_, because this test kills it.
        PrivateDisplay display;
        if (!display.start())
            QSKIP("needs Xvfb and xdotool");
        auto hook = nimbrel::platform::make_input_hook();
        auto listener = hook->make_keyboard_listener([](const Key&) {}, [](const Key&) {});
        listener->start();
        QVERIFY(listener->is_alive());
        display.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!listener->is_alive(), 5000);
        QFile log(dir.filePath("error.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Thread keyboard-listener crashed"));
    }

    void no_display_means_no_hook()
    {
        const QByteArray previous = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":9876");
        auto hook = nimbrel::platform::make_input_hook();
        // make_input_hook still succeeds here; the throw is expected only when the listener is
        // made.
        QVERIFY_EXCEPTION_THROWN(hook->make_keyboard_listener([](const Key&) {}, [](const Key&) {}),
                                 nimbrel::platform::HookUnavailable);
        qputenv("DISPLAY", previous);
    }
};

QTEST_GUILESS_MAIN(TestInputHookX11)
#include "test_input_hook_x11.moc"
