/*
 * Tests HotkeyListener against the fake input hook. Each Rig builds a listener with a hand-set
 * clock, plays scripted key steps through the hook, counts emissions of the triggered signal and
 * reads back the error log. The data-driven cases fix when double Alt taps toggle, how a custom
 * combination takes over from double Alt, and how middle click is handled. The other cases check
 * that start() and set_hotkey() replace listeners, that _check() restarts dead listeners, how
 * failures are logged, and that emissions from another thread arrive queued.
 */
#include <QtTest>

#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <thread>

#include "base/error_log.h"
#include "hotkey/hotkey_listener.h"
#include "hotkey/hotkey_options.h"
#include "fakes/input_hook_fake.h"
#include "platform/key_combination.h"

using nimbrel::platform::FakeInputHook;
using nimbrel::platform::Key;
using nimbrel::platform::KeyName;
using nimbrel::platform::MouseButton;

namespace {

// Clock base in seconds. Script times such as @0.3 are offsets added to it, so the listener sees
// absolute times such as T0 + 0.3.
const double T0 = 1.7e9;

// A listener on the fake hook with a hand-driven clock, counting its toggles, and the error
// log in a file of its own.
struct Rig {
    // An empty hid is passed through as is. With start false, only the listener made during
    // construction exists, and no watchdog timer.
    explicit Rig(const std::string& hid = {}, const std::string& combo = {},
                 bool start = true)
    {
        log_path = dir.filePath("error.log");
        // The error log goes to a file inside this Rig's temporary directory, which log_lines()
        // reads back.
        nimbrel::open_error_log(log_path.toStdString());
        // The clock lambda captures this, so setting now in play() changes what the listener reads
        // as the current time.
        listener = std::make_unique<HotkeyListener>(hid, combo, hook, [this] { return now; });
        // With no receiver object given, the lambda runs on the emitting thread, so toggles counts
        // emissions made on the test's thread immediately.
        QObject::connect(listener->signal.get(), &HotkeySignal::triggered, [this] { ++toggles; });
        if (start)
            listener->start();
    }

    // Steps: "+L"/"-L" press/release left Alt, "R" right Alt, "<tab>" a named key, "a" a
    // character; "@0.3" sets the clock to 0.3 s after the start.
    void play(const QString& script)
    {
        for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
            // @ steps only move the clock. The value is absolute from T0, not relative to the
            // previous step, so @0.2 followed by @0.4 is 0.2 s apart.
            if (step.startsWith('@')) {
                now = T0 + step.mid(1).toDouble();
                continue;
            }
            // The first character is the direction and the rest names the key. For example
            // '+<tab>' leaves '<tab>', which parse_combination turns into one key, taken with
            // front().
            const QString name = step.mid(1);
            // 'C' also maps to left Ctrl, which the custom-combination rows use.
            const Key key = name == "L"   ? nimbrel::platform::KEY_ALT_L
                            : name == "R" ? nimbrel::platform::KEY_ALT_R
                            : name == "C" ? Key::named(KeyName::ctrl_l)
                                          : nimbrel::platform::parse_combination(name.toStdString())
                                                .front();
            // Any step not starting with '+' is treated as a release.
            if (step.startsWith('+'))
                hook->press(key);
            else
                hook->release(key);
        }
    }

    QStringList log_lines() const
    {
        QFile file(log_path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            // Keeps only the text after the ' [ERROR] ' marker, which is 9 characters long; lines
            // without it, such as continuation lines of a logged exception, are kept whole.
            const int at = line.indexOf(QLatin1String(" [ERROR] "));
            lines << (at >= 0 ? line.mid(at + 9) : line);
        }
        // Drops trailing empty lines left by the final newline, so an empty log compares equal to
        // an empty list.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    QTemporaryDir dir;
    QString log_path;
    // Shared, so a test can keep the hook after the Rig and its listener are gone, as
    // destruction_stops_the_listener does.
    std::shared_ptr<FakeInputHook> hook = std::make_shared<FakeInputHook>();
    double now = T0;
    int toggles = 0;
    // Declared last, so it is destroyed first, while the hook, clock and counter its lambdas use
    // still exist.
    std::unique_ptr<HotkeyListener> listener;
};

}  // namespace

class TestHotkeyListener : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void options_table()
    {
        // Fixes the option table: exactly two options, double_alt with both Alt keys and
        // middle_click with no keys. 'custom' is not an entry, even though the listener accepts it
        // as an id.
        QCOMPARE(HOTKEY_OPTIONS.size(), std::size_t(2));
        QCOMPARE(HOTKEY_OPTIONS[0].id, std::string("double_alt"));
        QCOMPARE(QString::fromStdString(HOTKEY_OPTIONS[0].label), QStringLiteral("双击 Alt"));
        QVERIFY((HOTKEY_OPTIONS[0].keys ==
                 std::vector<Key>{nimbrel::platform::KEY_ALT_L, nimbrel::platform::KEY_ALT_R}));
        QCOMPARE(HOTKEY_OPTIONS[1].id, std::string("middle_click"));
        QCOMPARE(QString::fromStdString(HOTKEY_OPTIONS[1].label), QStringLiteral("鼠标中键"));
        QVERIFY(HOTKEY_OPTIONS[1].keys.empty());
        QCOMPARE(std::string(DEFAULT_HOTKEY), std::string("double_alt"));
        QVERIFY(!find_hotkey_option("custom"));
    }

    void double_tap_data()
    {
        QTest::addColumn<QString>("hid");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("toggles");
        // The rows fix these rules. The gap is measured from one Alt release to the next: 0.3 s
        // toggles, while exactly 0.5 s does not. Either Alt key pairs with the other. Repeats of a
        // held Alt make one tap. An Alt held while another key goes down is no tap, yet other keys
        // between two taps leave the first one pending. A toggle uses up both taps, so four quick
        // taps give two toggles and three give one.
        QTest::addRow("two quick taps") << "" << "+L -L @0.3 +L -L" << 1;
        QTest::addRow("left then right") << "double_alt" << "+L -L @0.3 +R -R" << 1;
        QTest::addRow("both held, released apart") << "double_alt" << "+L +R @0.1 -L @0.4 -R" << 1;
        QTest::addRow("held alt repeats, counts as one tap")
            << "double_alt" << "+L @0.2 +L @0.4 +L @1.0 +L -L" << 0;
        QTest::addRow("held alt, then a quick tap")
            << "double_alt" << "+L @0.2 +L @0.4 +L @1.0 -L @1.3 +L -L" << 1;
        QTest::addRow("alt tab in between counts for nothing")
            << "double_alt" << "+L -L @0.1 +L +<tab> -<tab> -L @0.3 +L -L" << 1;
        QTest::addRow("alt tab then one tap") << "double_alt" << "+L +<tab> -<tab> -L @0.2 +L -L" << 0;
        QTest::addRow("exactly half a second apart") << "double_alt" << "+L -L @0.5 +L -L" << 0;
        QTest::addRow("slow pair, then a quick one")
            << "double_alt" << "+L -L @0.6 +L -L @0.9 +L -L" << 1;
        QTest::addRow("triple tap") << "double_alt" << "+L -L @0.2 +L -L @0.4 +L -L" << 1;
        QTest::addRow("four quick taps") << "double_alt"
                                         << "+L -L @0.1 +L -L @0.2 +L -L @0.3 +L -L" << 2;
        QTest::addRow("typing between taps") << "double_alt" << "+L -L @0.1 +a -a @0.2 +L -L" << 1;
        QTest::addRow("other keys alone") << "double_alt" << "+a -a +<tab> -<tab> +a -a" << 0;
        // An unknown id and a custom id without a combination both behave like double Alt.
        QTest::addRow("unknown id") << "bogus" << "+L -L @0.3 +L -L" << 1;
        QTest::addRow("custom without combination") << "custom" << "+L -L @0.3 +L -L" << 1;
        // middle_click arms no keyboard listener, so Alt taps do nothing.
        QTest::addRow("middle click ignores alt") << "middle_click" << "+L -L @0.3 +L -L" << 0;
    }
    void double_tap()
    {
        QFETCH(QString, hid);
        QFETCH(QString, script);
        QFETCH(int, toggles);
        Rig rig(hid.toStdString());
        rig.play(script);
        QCOMPARE(rig.toggles, toggles);
        // An empty id is stored as double_alt; any other id, unknown ones included, is kept as
        // given.
        QCOMPARE(*rig.listener->hotkey_id.load(), hid.isEmpty() ? std::string("double_alt")
                                                                : hid.toStdString());
        // None of these scripts may log anything.
        QCOMPARE(rig.log_lines(), QStringList());
    }

    void triple_tap_leaves_the_third_pending()
    {
        Rig rig;
        rig.play("+L -L @0.2 +L -L @0.4 +L -L");
        QCOMPARE(rig.toggles, 1);
        // After the toggle at 0.2, the third tap's release at T0 + 0.4 stays pending in
        // last_release.
        QCOMPARE(rig.listener->last_release, T0 + 0.4);
        rig.play("@0.7 +R -R");
        QCOMPARE(rig.toggles, 2);
        // 0.7 - 0.4 = 0.3 < 0.5, so the right Alt tap completes a pair, and last_release goes back
        // to 0.0 once the toggle uses it up.
        QCOMPARE(rig.listener->last_release, 0.0);
    }

    void custom_combination_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("toggles");
        QTest::addColumn<QStringList>("log");
        // With a combination armed, double Alt does nothing. A combination held down toggles once
        // despite key repeats, and a single-key combination such as 'p' toggles on each press.
        QTest::addRow("armed: double alt does nothing")
            << "<ctrl>+<alt>+h" << "+L -L @0.2 +L -L" << 0 << QStringList();
        QTest::addRow("armed: the combination toggles")
            << "<ctrl>+<alt>+h" << "+C +L +h -h -L -C" << 1 << QStringList();
        QTest::addRow("armed: held keys toggle once")
            << "<ctrl>+<alt>+h" << "+C +L +h +h +h" << 1 << QStringList();
        QTest::addRow("armed: a letter alone") << "p" << "+p -p @0.1 +p -p" << 2 << QStringList();
        QTest::addRow("empty combination: double alt")
            << "" << "+L -L @0.2 +L -L" << 1 << QStringList();
        // An empty or refused combination falls back to double Alt; only the refused one logs,
        // with one line naming it.
        QTest::addRow("refused combination: double alt, one line")
            << "<ctrl>+<hyper>" << "+L -L @0.2 +L -L" << 1
            << QStringList{"Failed to parse custom hotkey '<ctrl>+<hyper>'"};
    }
    void custom_combination()
    {
        QFETCH(QString, combo);
        QFETCH(QString, script);
        QFETCH(int, toggles);
        QFETCH(QStringList, log);
        Rig rig("custom", combo.toStdString());
        rig.play(script);
        QCOMPARE(rig.toggles, toggles);
        QCOMPARE(rig.log_lines(), log);
        // _combo_hotkey is set only when a combination was given and no parse failure was logged.
        QCOMPARE(bool(rig.listener->_combo_hotkey.load()), log.isEmpty() && !combo.isEmpty());
    }

    void middle_click_toggles_on_press()
    {
        Rig rig("middle_click");
        // middle_click makes only a mouse listener, and marks it as background.
        QCOMPARE(rig.hook->alive_keyboards(), 0);
        QCOMPARE(rig.hook->alive_mice(), 1);
        QVERIFY(rig.hook->mouse()->background);
        rig.hook->click(MouseButton::middle, true);
        QCOMPARE(rig.toggles, 1);
        // Releases and other buttons do nothing; only a middle press toggles.
        rig.hook->click(MouseButton::middle, false);
        rig.hook->click(MouseButton::left, true);
        rig.hook->click(MouseButton::right, true);
        QCOMPARE(rig.toggles, 1);
        rig.hook->click(MouseButton::middle, true);
        QCOMPARE(rig.toggles, 2);
    }

    // Creation starts one listener; start() replaces it and adds the watchdog.
    void start_replaces_the_first_listener()
    {
        // With start false, only the listener made by the constructor exists, and there is no
        // watchdog timer yet.
        Rig rig("double_alt", {}, false);
        QCOMPARE(rig.hook->keyboards.size(), std::size_t(1));
        QVERIFY(!rig.listener->_timer);
        rig.listener->start();
        // start() makes a second keyboard listener and stops the first, leaving exactly one alive;
        // the watchdog timer then runs every 3000 ms.
        QCOMPARE(rig.hook->keyboards.size(), std::size_t(2));
        QVERIFY(rig.hook->keyboards[0]->stopped);
        QCOMPARE(rig.hook->alive_keyboards(), 1);
        QVERIFY(rig.hook->keyboard()->background);
        QVERIFY(rig.listener->_timer->isActive());
        QCOMPARE(rig.listener->_timer->interval(), 3000);
    }

    void switching_from_middle_click_to_double_alt()
    {
        Rig rig("middle_click");
        rig.listener->set_hotkey("double_alt");
        // set_hotkey stops the old mouse listener and makes a keyboard one in its place.
        QVERIFY(rig.hook->mouse()->stopped);
        QCOMPARE(rig.hook->alive_mice(), 0);
        QCOMPARE(rig.hook->alive_keyboards(), 1);
        // The stopped mouse listener is no longer watched.
        const std::size_t mice = rig.hook->mice.size();
        // A check after the switch makes no new mouse listener and logs nothing, so the stopped
        // mouse listener is not taken for a dead one.
        rig.listener->_check();
        QCOMPARE(rig.hook->mice.size(), mice);
        QCOMPARE(rig.log_lines(), QStringList());
        rig.play("+L -L @0.2 +L -L");
        QCOMPARE(rig.toggles, 1);
    }

    void rearming_keeps_a_pending_tap()
    {
        Rig rig;
        rig.play("+L -L");
        // Arming the same hotkey again keeps last_release, so a tap made before pairs with one 0.3
        // s later.
        rig.listener->set_hotkey("double_alt");
        rig.play("@0.3 +R -R");
        QCOMPARE(rig.toggles, 1);
    }

    void watchdog_replaces_a_dead_listener_data()
    {
        QTest::addColumn<QString>("hid");
        QTest::addColumn<QString>("message");
        QTest::addRow("keyboard") << "double_alt" << "Hotkey listener died, restarting…";
        QTest::addRow("mouse") << "middle_click" << "Mouse listener died, restarting…";
    }
    void watchdog_replaces_a_dead_listener()
    {
        QFETCH(QString, hid);
        QFETCH(QString, message);
        Rig rig(hid.toStdString());
        const bool mouse = hid == "middle_click";
        // The first check sees a live listener and must neither log nor replace it.
        rig.listener->_check();  // alive: nothing to do
        QCOMPARE(rig.log_lines(), QStringList());
        if (mouse)
            rig.hook->mouse()->die();
        else
            rig.hook->keyboard()->die();
        // After die(), one check logs the message for that kind of listener once and makes a
        // working replacement, shown by the single toggle.
        rig.listener->_check();
        QCOMPARE(rig.log_lines(), QStringList{message});
        if (mouse) {
            QCOMPARE(rig.hook->alive_mice(), 1);
            rig.hook->click(MouseButton::middle, true);
        } else {
            QCOMPARE(rig.hook->alive_keyboards(), 1);
            rig.play("+L -L @0.2 +L -L");
        }
        QCOMPARE(rig.toggles, 1);
    }

    void failed_restart_is_logged_and_retried()
    {
        Rig rig;
        rig.hook->keyboard()->die();
        // The restart after the death fails once. The log then holds the 'died' line, a 'Restart
        // failed:' line and, last, the error's type and message.
        rig.hook->fail_next(1);
        rig.listener->_check();
        QStringList log = rig.log_lines();
        QCOMPARE(log.value(0), QStringLiteral("Hotkey listener died, restarting…"));
        QCOMPARE(log.value(1), QStringLiteral("Restart failed:"));
        QCOMPARE(log.last(), QStringLiteral("nimbrel::Error: the hook refused a new listener"));
        QCOMPARE(rig.hook->alive_keyboards(), 0);
        // The next check tries again: it logs 'died' a second time and succeeds, so a failed
        // restart is retried on the following check.
        rig.listener->_check();
        QCOMPARE(rig.hook->alive_keyboards(), 1);
        QCOMPARE(rig.log_lines().count(QStringLiteral("Hotkey listener died, restarting…")), 2);
        rig.play("+L -L @0.2 +L -L");
        QCOMPARE(rig.toggles, 1);
    }

    void failure_to_make_a_listener_reaches_the_caller()
    {
        Rig rig;
        rig.hook->fail_next(1);
        // set_hotkey lets the failure from making a listener reach the caller; the following
        // _check() then yields one alive mouse listener.
        QVERIFY_EXCEPTION_THROWN(rig.listener->set_hotkey("middle_click"), nimbrel::Error);
        rig.listener->_check();
        QCOMPARE(rig.hook->alive_mice(), 1);
    }

    void session_without_a_hook_is_said_once()
    {
        Rig rig("double_alt", {}, false);
        // Every attempt to make a listener throws HookUnavailable. Across start(), two checks and
        // a change of hotkey, exactly one line is logged: 'Global hotkey unavailable:' followed by
        // the exception's message.
        rig.hook->fail_next(100, true);
        rig.listener->start();
        rig.listener->_check();
        rig.listener->set_hotkey("middle_click");
        rig.listener->_check();
        const QStringList log = rig.log_lines();
        QCOMPARE(log.size(), 1);
        QVERIFY(log[0].startsWith("Global hotkey unavailable: no global input hook"));
    }

    // A slot that throws on the same thread stands for any failure inside a callback.
    void callback_failures_are_logged_and_contained_data()
    {
        QTest::addColumn<QString>("hid");
        QTest::addColumn<QString>("message");
        // Each row makes the slot throw inside a different callback. The double Alt toggle emits
        // from on_release, the custom '<f5>' combination from on_press, and middle click from
        // on_click.
        QTest::addRow("release") << "double_alt" << "on_release:";
        QTest::addRow("press") << "custom" << "on_press:";
        QTest::addRow("click") << "middle_click" << "on_click:";
    }
    void callback_failures_are_logged_and_contained()
    {
        QFETCH(QString, hid);
        QFETCH(QString, message);
        Rig rig(hid.toStdString(), "<f5>");
        QObject::connect(rig.listener->signal.get(), &HotkeySignal::triggered,
                         [] { throw std::runtime_error("slot broke"); });
        if (hid == "middle_click")
            rig.hook->click(MouseButton::middle, true);
        else
            rig.play("+L -L @0.2 +L -L +<f5>");
        const QStringList log = rig.log_lines();
        // The failure is logged once, under the callback's name, ending with the exception's type
        // and text. The throw never leaves the fake hook's call, or the test would abort.
        QCOMPARE(log.value(0), message);
        QCOMPARE(log.last(), QStringLiteral("std::runtime_error: slot broke"));
        QCOMPARE(log.count(message), 1);
    }

    void failing_canonical_form_counts_as_no_target()
    {
        Rig rig;
        // With canonical() throwing, _is_target still accepts right Alt, rejects 'a' and logs
        // nothing. '+L +a -a -L' is still no tap, and the two later taps, 0.2 s apart, toggle
        // once.
        rig.hook->keyboard()->fail_canonical = true;
        QVERIFY(rig.listener->_is_target(nimbrel::platform::KEY_ALT_R));
        QVERIFY(!rig.listener->_is_target(Key::character('a')));
        rig.play("+L +a -a -L @0.2 +L -L @0.4 +L -L");
        QCOMPARE(rig.toggles, 1);
        QCOMPARE(rig.log_lines(), QStringList());
    }

    // The hook's threads emit; the interface thread receives each emission queued, in order.
    void emissions_from_a_hook_thread_arrive_queued()
    {
        Rig rig;
        QObject receiver;
        QList<Qt::HANDLE> threads;
        QObject::connect(rig.listener->signal.get(), &HotkeySignal::triggered, &receiver,
                         [&] { threads << QThread::currentThreadId(); });
        // play runs on a separate std::thread, so the callbacks and their emissions happen there.
        // Taps at 0, 0.2, 0.3 and 0.4 give two toggles.
        std::thread hook_thread([&] { rig.play("+L -L @0.2 +L -L @0.3 +R -R @0.4 +R -R"); });
        hook_thread.join();
        // Nothing has arrived yet, because the connection with a receiver on this thread queues
        // each emission. QTRY_COMPARE spins the event loop until both are delivered, on the test's
        // thread.
        QVERIFY(threads.isEmpty());
        QTRY_COMPARE(threads.size(), 2);
        QCOMPARE(threads[0], QThread::currentThreadId());
    }

    void destruction_stops_the_listener()
    {
        auto rig = std::make_unique<Rig>();
        const auto hook = rig->hook;
        // Destroying the Rig destroys the listener, which must leave no keyboard listener alive;
        // the copied shared pointer keeps the hook for this check.
        rig.reset();
        QCOMPARE(hook->alive_keyboards(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHotkeyListener)
#include "test_hotkey_listener.moc"
