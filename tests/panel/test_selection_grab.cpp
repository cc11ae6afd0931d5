/*
 * Tests SelectionGrab, which obtains the current selection by sending a copy key chord and reading
 * what the clipboard loan reports as copied. copy_keys_by_window checks which chord copy_chord_for
 * picks for a window class. takes_the_selection runs a take with a fake key injector, a fake
 * clipboard loan and a ManualScheduler whose clock moves only on advance_to, so each row's timing
 * is exact to the millisecond. The loan's copied_yet callback decides when the fake window has
 * copied and requires all four key events to have been sent first.
 */
#include <QtTest>

#include <optional>
#include <vector>

#include "fakes/fake_clipboard_loan.h"
#include "fakes/fake_key_injector.h"
#include "fakes/manual_scheduler.h"
#include "panel/selection_grab.h"

using nimbrel::SelectionGrab;
using nimbrel::WindowClass;
using Events = std::vector<std::string>;
// Registered so that the event list and WindowClass can serve as test data columns.
Q_DECLARE_METATYPE(Events)
Q_DECLARE_METATYPE(WindowClass)

namespace {

// The four events the fake injector records for one chord: the modifier goes down first and comes
// up last.
const Events CTRL_C = {"press <ctrl>", "press c", "release c", "release <ctrl>"};
const Events CTRL_INSERT = {"press <ctrl>", "press <insert>", "release <insert>", "release <ctrl>"};

// Joins the key names of a chord with "+": ctrl then c gives "<ctrl>+c", the form used in the data
// rows.
std::string chord_text(const nimbrel::KeyInjector::Chord& chord)
{
    std::string text;
    for (const auto& key : chord)
        text += (text.empty() ? "" : "+") + nimbrel::platform::key_text(key);
    return text;
}

}  // namespace

class TestSelectionGrab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copy_keys_by_window_data()
    {
        QTest::addColumn<WindowClass>("window");
        QTest::addColumn<QString>("chord");
        // A default WindowClass falls back to the plain Ctrl+C chord.
        QTest::addRow("unknown") << WindowClass{} << "<ctrl>+c";
        QTest::addRow("an editor") << WindowClass{"", "Notepad"} << "<ctrl>+c";
        // Console-type windows get Ctrl+Insert instead.
        QTest::addRow("the console") << WindowClass{"", "ConsoleWindowClass"} << "<ctrl>+<insert>";
        // The class name here is lower case and still matches, so the lookup ignores case.
        QTest::addRow("Windows Terminal, any case") << WindowClass{"", "cascadia_hosting_window_class"}
                                                    << "<ctrl>+<insert>";
        QTest::addRow("mintty") << WindowClass{"", "mintty"} << "<ctrl>+<insert>";
        QTest::addRow("PuTTY") << WindowClass{"", "PuTTY"} << "<ctrl>+<insert>";
    }

    void copy_keys_by_window()
    {
        QFETCH(WindowClass, window);
        QFETCH(QString, chord);
        QCOMPARE(QString::fromStdString(chord_text(nimbrel::copy_chord_for(window))), chord);
    }

    // Each row: when the window copies (-1: never), how long the user holds a modifier, whether
    // the keys go out and the clipboard can be lent; when the text is ready, what it is, the keys
    // sent and what the loan was asked.
    void takes_the_selection_data()
    {
        QTest::addColumn<int>("copies_at");
        QTest::addColumn<int>("held_checks");
        QTest::addColumn<int>("keys_fail_at");
        QTest::addColumn<bool>("keep_works");
        QTest::addColumn<int>("done_at");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Events>("keys");
        QTest::addColumn<QStringList>("calls");
        const QStringList lent = {"keep", "give back"};
        // Seen at the check of 40 ms, taken one step later.
        QTest::addRow("copied") << 40 << 0 << -1 << true << 50 << "选中 text 😀" << CTRL_C << lent;
        // Copied at 0 ms and taken at the first check, 10 ms later.
        QTest::addRow("copied at once") << 0 << 0 << -1 << true << 10 << "选中 text 😀" << CTRL_C << lent;
        // Nothing ever copies: the grab gives up at 300 ms and hands back an empty string, still
        // after sending the keys.
        QTest::addRow("nothing selected") << -1 << 0 << -1 << true << 300 << "" << CTRL_C << lent;
        // A copy at 290 ms is still caught by the final check at 300 ms.
        QTest::addRow("copied at the last check") << 290 << 0 << -1 << true << 300 << "选中 text 😀" << CTRL_C
                                                  << lent;
        // The keys wait for the hotkey's Alt: sent at 60 ms, copied 40 ms later.
        QTest::addRow("a modifier held") << 100 << 3 << -1 << true << 110 << "选中 text 😀" << CTRL_C << lent;
        // With a modifier reported held for far longer than the test runs, the keys still go out,
        // the copy shows at 510 ms and is taken at 520 ms.
        QTest::addRow("a modifier never let go") << 510 << 1000 << -1 << true << 520 << "选中 text 😀" << CTRL_C
                                                 << lent;
        // The injector fails on its first key: no events are recorded, an empty result comes back
        // at 0 ms, and the loan is still both kept and given back.
        QTest::addRow("the keys cannot be sent") << 0 << 0 << 0 << true << 0 << "" << Events{} << lent;
        // If keeping the clipboard fails, no keys are sent, the result is empty at 0 ms and give
        // back is never asked.
        QTest::addRow("the clipboard cannot be lent") << 0 << 0 << -1 << false << 0 << "" << Events{}
                                                      << QStringList{"keep"};
    }

    void takes_the_selection()
    {
        QFETCH(int, copies_at);
        QFETCH(int, held_checks);
        QFETCH(int, keys_fail_at);
        QFETCH(bool, keep_works);
        QFETCH(int, done_at);
        QFETCH(QString, text);
        QFETCH(Events, keys);
        QFETCH(QStringList, calls);
        nimbrel::FakeKeyInjector injector;
        injector.held_checks = held_checks;
        injector.fail_at = keys_fail_at;
        nimbrel::FakeClipboardLoan loan;
        ManualScheduler scheduler;
        loan.keep_works = keep_works;
        loan.copied = "选中 text 😀";
        // The window copies only what it was asked to copy.
        loan.copied_yet = [&] { return copies_at >= 0 && scheduler.now >= copies_at && injector.events.size() == 4; };
        SelectionGrab grab(&injector, &loan);

        std::optional<std::string> taken;
        int taken_at = -1;
        // The callback records both the value and the scheduler time at which it arrived.
        grab.take(scheduler, WindowClass{}, [&](const std::string& selection) {
            taken = selection;
            taken_at = scheduler.now;
        });
        // Runs every scheduled step up to 1000 ms, past the latest done_at in the table.
        scheduler.advance_to(1000);
        QVERIFY(taken);
        QCOMPARE(taken_at, done_at);
        QCOMPARE(QString::fromStdString(*taken), text);
        QCOMPARE(injector.events, keys);
        QStringList asked;
        for (const std::string& call : loan.calls)
            asked << QString::fromStdString(call);
        QCOMPARE(asked, calls);
        // No scheduled step may remain once the selection has been handed over.
        QCOMPARE(scheduler.pending(), std::size_t(0));
    }

    void nothing_is_taken_without_a_loan()
    {
        nimbrel::FakeKeyInjector injector;
        ManualScheduler scheduler;
        SelectionGrab grab(&injector, nullptr);
        std::optional<std::string> taken;
        grab.take(scheduler, WindowClass{}, [&](const std::string& selection) { taken = selection; });
        // With no loan the callback runs at once with an empty string, before the scheduler is
        // ever advanced, and no keys are sent.
        QCOMPARE(taken, std::optional<std::string>(""));
        QVERIFY(injector.events.empty());
    }
};

QTEST_GUILESS_MAIN(TestSelectionGrab)
#include "test_selection_grab.moc"
