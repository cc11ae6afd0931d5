#include <QtTest>

#include <vector>

#include "fakes/fake_clipboard_loan.h"
#include "fakes/fake_key_injector.h"
#include "fakes/fake_window_system.h"
#include "fakes/manual_scheduler.h"
#include "panel/paste_sequence.h"

using nimbrel::KeyInjector;
using nimbrel::PasteSequence;
using nimbrel::WindowId;
using Events = std::vector<std::string>;
using Result = KeyInjector::Result;
Q_DECLARE_METATYPE(Events)
Q_DECLARE_METATYPE(KeyInjector::Result)

namespace {

const Events PASTE = {"press <ctrl>", "press v", "release v", "release <ctrl>"};

// A sequence on the fake platform and a hand-driven clock, noting when it asked for the hide and
// what the paste gave.
struct Fixture {
    explicit Fixture(bool with_keys = true) : sequence(with_keys ? &keys : nullptr, &windows)
    {
        sequence.set_scheduler(&scheduler);
        sequence.set_clock([this] { return scheduler.now / 1000.0; });
        QObject::connect(&sequence, &PasteSequence::hide_requested,
                         [this] { hides.push_back(scheduler.now); });
        QObject::connect(&sequence, &PasteSequence::pasted, [this](Result result) {
            pastes.push_back(result);
            pasted_at.push_back(scheduler.now);
        });
    }

    nimbrel::FakeKeyInjector keys;
    nimbrel::FakeWindowSystem windows;
    ManualScheduler scheduler;
    PasteSequence sequence;
    std::vector<int> hides;
    std::vector<Result> pastes;
    std::vector<int> pasted_at;
};

}  // namespace

class TestPasteSequence : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timeline_data()
    {
        QTest::addColumn<bool>("lightning");
        QTest::addColumn<int>("hide_ms");
        QTest::addColumn<int>("paste_ms");
        QTest::addRow("plain") << false << 0 << 150;
        QTest::addRow("lightning") << true << 300 << 450;
    }

    void timeline()
    {
        QFETCH(bool, lightning);
        QFETCH(int, hide_ms);
        QFETCH(int, paste_ms);
        Fixture f;
        f.sequence.start(lightning);
        // Without the effect the hide comes before start() returns.
        QCOMPARE(f.hides.size(), std::size_t(hide_ms == 0 ? 1 : 0));
        f.scheduler.advance_to(hide_ms);
        QCOMPARE(f.hides, std::vector<int>{hide_ms});
        f.scheduler.advance_to(paste_ms - 1);
        QVERIFY(f.keys.events.empty());
        QVERIFY(f.pastes.empty());
        f.scheduler.advance_to(paste_ms);
        QCOMPARE(f.keys.events, PASTE);
        QCOMPARE(f.pastes, std::vector<Result>{Result::Ok});
        QCOMPARE(f.scheduler.pending(), std::size_t(0));
    }

    // Whatever event fails, every key pressed is released again, and the failure is a result.
    void chord_failure_data()
    {
        QTest::addColumn<int>("fail_at");
        QTest::addColumn<Events>("sent");
        QTest::addColumn<Result>("result");
        QTest::addRow("press Control") << 0 << Events{} << Result::Failed;
        // Control is let go again rather than left held down.
        QTest::addRow("press V") << 1 << Events{"press <ctrl>", "release <ctrl>"} << Result::Failed;
        // A lost release is sent once more.
        QTest::addRow("release V") << 2 << PASTE << Result::Ok;
        QTest::addRow("release Control") << 3 << PASTE << Result::Ok;
    }

    void chord_failure()
    {
        QFETCH(int, fail_at);
        QFETCH(Events, sent);
        QFETCH(Result, result);
        Fixture f;
        f.keys.fail_at = fail_at;
        f.sequence.start(false);
        f.scheduler.advance_to(150);
        QCOMPARE(f.keys.events, sent);
        QCOMPARE(f.pastes, std::vector<Result>{result});
    }

    // The keys are readied before the first goes down; keys that cannot be readied are not
    // pressed at all.
    void chord_is_readied_first()
    {
        Fixture f;
        f.sequence.start(false);
        f.scheduler.advance_to(150);
        QCOMPARE(f.keys.prepared_at, std::vector<std::size_t>{0});
        Fixture failing;
        failing.keys.prepare_fails = true;
        failing.sequence.start(false);
        failing.scheduler.advance_to(150);
        QVERIFY(failing.keys.events.empty());
        QCOMPARE(failing.pastes, std::vector<Result>{Result::Failed});
    }

    void without_an_injector_the_paste_fails()
    {
        Fixture f(false);
        f.sequence.start(false);
        f.scheduler.advance_to(150);
        QCOMPARE(f.pastes, std::vector<Result>{Result::Failed});
    }

    // The window that had the focus at the summon gets it back before the keys go out.
    void focus_returns_data()
    {
        QTest::addColumn<bool>("foreground_works");
        QTest::addColumn<int>("paste_ms");
        QTest::addRow("focus comes back") << true << 160;
        QTest::addRow("focus never comes back") << false << 250;  // bounded: paste anyway
    }

    void focus_returns()
    {
        QFETCH(bool, foreground_works);
        QFETCH(int, paste_ms);
        Fixture f;
        f.windows.focused = 42;
        f.sequence.remember_target(99);
        f.windows.focused = 7;  // something else took the focus meanwhile
        f.windows.foreground_works = foreground_works;
        f.sequence.start(false);
        f.scheduler.advance_to(paste_ms - 1);
        QVERIFY(f.keys.events.empty());
        QCOMPARE(f.windows.foreground_requests, std::vector<WindowId>{42});
        f.scheduler.advance_to(paste_ms);
        QCOMPARE(f.keys.events, PASTE);
        QCOMPARE(f.pasted_at, std::vector<int>{paste_ms});
    }

    // Where the system keeps no selection, the target's own is taken once it has the focus back,
    // before the text goes on the clipboard and the paste chord goes out.
    void takes_the_selection_before_the_paste_data()
    {
        QTest::addColumn<bool>("with_loan");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<int>("paste_ms");
        // The focus is seen back at 160 ms, Ctrl+C goes out, the copy is seen and taken 10 ms later.
        QTest::addRow("taken") << true << "选中的文字" << 170;
        QTest::addRow("nothing can be taken") << false << "" << 160;
    }

    void takes_the_selection_before_the_paste()
    {
        QFETCH(bool, with_loan);
        QFETCH(QString, selection);
        QFETCH(int, paste_ms);
        Fixture f;
        nimbrel::FakeClipboardLoan loan;
        loan.copied = "选中的文字";
        loan.copied_yet = [&] { return f.keys.events.size() >= 4; };
        if (with_loan)
            f.sequence.set_clipboard_loan(&loan);
        f.windows.focused = 42;
        f.sequence.remember_target(99);
        f.windows.focused = 7;
        std::vector<std::string> taken;
        Events sent_before;
        f.sequence.start(false, [&](const std::string& text) {
            taken.push_back(text);
            sent_before = f.keys.events;
            QVERIFY(f.pastes.empty());
        });
        f.scheduler.advance_to(1000);
        QCOMPARE(f.windows.foreground_requests, std::vector<WindowId>{42});
        QCOMPARE(taken, std::vector<std::string>{selection.toStdString()});
        const Events copy = {"press <ctrl>", "press c", "release c", "release <ctrl>"};
        QCOMPARE(sent_before, with_loan ? copy : Events{});
        Events all = sent_before;
        all.insert(all.end(), PASTE.begin(), PASTE.end());
        QCOMPARE(f.keys.events, all);
        QCOMPARE(f.pasted_at, std::vector<int>{paste_ms});
    }

    // A use that pastes nothing gives the focus back all the same.
    void focus_returns_without_a_paste()
    {
        Fixture f;
        f.windows.focused = 42;
        f.sequence.remember_target(99);
        f.windows.focused = 7;
        f.sequence.return_focus();
        QCOMPARE(f.windows.foreground_requests, std::vector<WindowId>{42});
        QVERIFY(f.keys.events.empty());
        f.sequence.return_focus();  // it has the focus already
        QCOMPARE(f.windows.foreground_requests.size(), std::size_t(1));
    }

    // The panel itself is never the paste target.
    void own_window_is_no_target()
    {
        Fixture f;
        f.windows.focused = 42;
        f.sequence.remember_target(42);
        f.windows.focused = 7;
        f.sequence.start(false);
        f.scheduler.advance_to(150);
        QVERIFY(f.windows.foreground_requests.empty());
        QCOMPARE(f.keys.events, PASTE);
    }

    void waits_for_modifiers_data()
    {
        QTest::addColumn<int>("held_checks");
        QTest::addColumn<int>("paste_ms");
        QTest::addColumn<Result>("result");
        QTest::addRow("released") << 0 << 150 << Result::Ok;
        QTest::addRow("released after three checks") << 3 << 210 << Result::Ok;
        // Checks at 150, 170, ... 2130 see the key held; the one at 2150 sees it let go.
        QTest::addRow("released at the last check") << 100 << 2150 << Result::Ok;
        // Still held 2 s after the first check: nothing is sent, the toast says "已复制".
        QTest::addRow("never released") << 1000 << 2150 << Result::Failed;
    }

    void waits_for_modifiers()
    {
        QFETCH(int, held_checks);
        QFETCH(int, paste_ms);
        QFETCH(Result, result);
        Fixture f;
        f.keys.held_checks = held_checks;
        f.sequence.start(false);
        f.scheduler.advance_to(paste_ms - 1);
        QVERIFY(f.keys.events.empty());
        QVERIFY(f.pastes.empty());
        f.scheduler.advance_to(paste_ms + 1000);
        QCOMPARE(f.keys.events, result == Result::Ok ? PASTE : Events{});
        QCOMPARE(f.pastes, std::vector<Result>{result});
        QCOMPARE(f.pasted_at, std::vector<int>{paste_ms});
        QCOMPARE(f.scheduler.pending(), std::size_t(0));
    }

    // The wait is measured on the clock: timers that come late on a busy machine do not
    // stretch it.
    void modifier_wait_follows_the_clock()
    {
        Fixture f;
        int late_ms = 0;
        f.sequence.set_clock([&] { return (f.scheduler.now + late_ms) / 1000.0; });
        f.keys.held_checks = 1000;
        f.sequence.start(false);
        f.scheduler.advance_to(150);
        QVERIFY(f.pastes.empty());
        late_ms = 2000;  // the next check comes 2 s late
        f.scheduler.advance_to(170);
        QCOMPARE(f.pastes, std::vector<Result>{Result::Failed});
        QVERIFY(f.keys.events.empty());
    }

    // The chord is the one of the window the paste goes to, as it was when the use began.
    void chord_follows_the_target()
    {
        Fixture f;
        f.windows.classes[42] = {"xterm", "XTerm"};
        f.windows.classes[7] = {"kitty", "kitty"};
        f.windows.focused = 42;
        f.sequence.remember_target(99);
        QVERIFY(f.sequence.target_chord().primary_selection);
        f.sequence.start(false);
        f.windows.focused = 7;  // the target gets it back first
        f.scheduler.advance_to(200);
        QCOMPARE(f.keys.events, (Events{"press <shift>", "press <insert>", "release <insert>",
                                       "release <shift>"}));
        // The panel's chooser decides (the user's settings).
        f.sequence.set_chord_chooser([](const nimbrel::WindowClass& window) {
            return nimbrel::paste_chord_for(window, {{"kitty", "<ctrl>+<alt>+v"}});
        });
        f.keys.events.clear();
        f.windows.focused = 7;
        f.sequence.remember_target(99);
        f.sequence.start(false);
        f.scheduler.advance_to(400);
        QCOMPARE(f.keys.events, (Events{"press <ctrl>", "press <alt>", "press v", "release v",
                                       "release <alt>", "release <ctrl>"}));
    }

    // The chord itself: a held modifier answers Retry and sends nothing, unless told to ignore it.
    void held_modifier_is_retry()
    {
        nimbrel::FakeKeyInjector keys;
        keys.held_checks = 1;
        QCOMPARE(keys.send_paste(KeyInjector::HeldModifiers::Wait), Result::Retry);
        QVERIFY(keys.events.empty());
        keys.held_checks = 1;
        QCOMPARE(keys.send_paste(KeyInjector::HeldModifiers::Ignore), Result::Ok);
        QCOMPARE(keys.events, PASTE);
    }
};

QTEST_GUILESS_MAIN(TestPasteSequence)
#include "test_paste_sequence.moc"
