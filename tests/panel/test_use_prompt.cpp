/*
 * Drives the panel's use of a prompt through a PanelFixture whose scheduler, key injector, window
 * list and data directory are fakes the tests inspect. A use bumps the prompt's use_count in
 * memory and on disk, copies its content to the clipboard and hides the panel, either at once or
 * after the flash. Later it sends the ctrl+v chord and shows a toast. The tests step the fake
 * scheduler with advance_to so that each stage is seen at its exact millisecond. Other tests build
 * the prompt list and check its layout, its filling as it is scrolled, and the card signals.
 */
#include <QtTest>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

#include "base/error_log.h"
#include "base/exception_description.h"
#include "app/nimbrel_application.h"
#include "ui/toast.h"
#include "panel/card_metrics.h"
#include "panel/panel_fixture.h"
#include "panel/prompt_item.h"

using Json = nlohmann::ordered_json;
using Events = std::vector<std::string>;
using Prompts = std::vector<Json>;
// Registers Events with Qt's meta-type system so that it can be held in a QVariant.
Q_DECLARE_METATYPE(Events)

namespace {

// The exact events the fake key injector records for one paste: ctrl is held around a press and a
// release of v.
const Events PASTE = {"press <ctrl>", "press v", "release v", "release <ctrl>"};

// Every prompt gets the same created_at and an empty tag list. Only id, name, content, category
// and use_count vary between tests.
Json prompt(const std::string& id, const std::string& name, const std::string& content,
            const std::string& category = "写作", int use_count = 0)
{
    return Json{{"id", id},           {"name", name},
                {"content", content}, {"category", category},
                {"tags", Json::array()}, {"use_count", use_count},
                {"created_at", 1700000000.0}};
}

QString last_toast_text()
{
    // Gives an empty string when no toast is active, so a test can tell that no toast has appeared
    // yet.
    return Toast::_active_toasts.isEmpty() ? QString() : Toast::_active_toasts.last()->label->text();
}

// A panel over the categories "写作" and "编程".
struct Fixture : PanelFixture {
    // Every test panel has these two categories. Only the prompts and settings vary per test.
    explicit Fixture(const Prompts& prompts, const Json& settings = Json::object())
        : PanelFixture({"写作", "编程"}, prompts, settings)
    {
    }
    // Closes the toasts so that Toast::_active_toasts does not carry one test's toast into the
    // next test's last_toast_text.
    ~Fixture() { close_toasts(); }
};

}  // namespace

class TestUsePrompt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function. A known clipboard value lets a test prove whether a use
    // wrote the clipboard or not.
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("before")); }

    // hide_ms is when the panel must be hidden and paste_ms is when the chord goes out. With the
    // flash on, both move 300 ms later, so the paste still comes 150 ms after the hide.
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
        // The multi-line content shows that the clipboard gets the text unchanged, line break
        // included.
        Fixture f(Prompts{prompt("a", "A", "第一行\n第二行"), prompt("b", "B", "other")},
                  Json{{"lightning_enabled", lightning}});

        f.p->_use_prompt(QStringLiteral("a"));
        QCOMPARE(f.dm->prompts[0]["use_count"].get<int>(), 1);
        QCOMPARE(f.on_disk()["prompts"][0]["use_count"].get<int>(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("第一行\n第二行"));
        // Without the flash the panel hides at once (hide_ms 0). With the flash it stays up until
        // 300 ms.
        QCOMPARE(f.panel->isVisible(), hide_ms > 0);
        // The flash starts with the use, over the whole primary screen.
        QPointer<nimbrel::LightningEffect> flash = f.p->_lightning();
        // _lightning gives the current flash, or null when none was made.
        QCOMPARE(!flash.isNull(), lightning);
        if (lightning) {
            QVERIFY(flash->isVisible());
            QCOMPARE(flash->geometry(), QGuiApplication::primaryScreen()->geometry());
        }

        // advance_to runs the scheduled callbacks that are due up to the given time. At hide_ms
        // the panel is gone in both rows.
        f.scheduler.advance_to(hide_ms);
        QVERIFY(!f.panel->isVisible());
        // One millisecond before the paste nothing has been typed and no toast is shown, which
        // pins the paste to exactly paste_ms.
        f.scheduler.advance_to(paste_ms - 1);
        QVERIFY(f.keys.events.empty());
        QVERIFY(last_toast_text().isEmpty());

        f.scheduler.advance_to(paste_ms);
        QCOMPARE(f.keys.events, PASTE);
        QCOMPARE(last_toast_text(), QStringLiteral("已粘贴"));
        QVERIFY(Toast::_active_toasts.last()->isVisible());
        // After the paste nothing is left scheduled.
        QCOMPARE(f.scheduler.pending(), std::size_t(0));
        // The list is not rebuilt by a use: the card keeps its old count until the next build.
        QVERIFY(!cards_of(*f.p).first()->use_count_label);
    }

    // Each use with the effect on makes a new flash; the panel keeps only the latest.
    void each_use_flashes_anew()
    {
        Fixture f(Prompts{prompt("a", "A", "text")}, Json{{"lightning_enabled", true}});
        f.p->_use_prompt(QStringLiteral("a"));
        QPointer<nimbrel::LightningEffect> first = f.p->_lightning();
        QVERIFY(first);
        f.p->_use_prompt(QStringLiteral("a"));
        QPointer<nimbrel::LightningEffect> second = f.p->_lightning();
        // A second use makes a new flash object and does not reuse the first one.
        QVERIFY(second && second != first);
        // The first flash is not closed when the second starts, so both are visible at the same
        // moment.
        QVERIFY(first && first->isVisible());
        first->close();
        second->close();
        // Delivers pending deferred deletions, so that widgets queued with deleteLater are really
        // destroyed before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.p->_lightning());
    }

    // The chord's failures are PasteSequence's to test; the toast comes all the same and says
    // that the text is only on the clipboard.
    void injection_failure_says_copied()
    {
        Fixture f(Prompts{prompt("a", "A", "text")});
        // With fail_at set to 0, the fake injector fails before it records any event.
        f.keys.fail_at = 0;
        f.p->_use_prompt(QStringLiteral("a"));
        // 150 ms is when a use with the flash off pastes.
        f.scheduler.advance_to(150);
        QVERIFY(f.keys.events.empty());
        // The toast still comes, but it reports a copy instead of a paste, because the text did
        // reach the clipboard.
        QCOMPARE(last_toast_text(), QStringLiteral("已复制"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("text"));
    }

    void unknown_id_changes_nothing()
    {
        Fixture f(Prompts{prompt("a", "A", "text")});
        // The file's parsed content is compared, so any change made by a save would show up.
        const Json before = f.on_disk();
        f.p->_use_prompt(QStringLiteral("missing"));
        QCOMPARE(f.on_disk(), before);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(f.panel->isVisible());
        // A missed id stops the use before any step: nothing is saved, copied, hidden or
        // scheduled.
        QCOMPARE(f.scheduler.pending(), std::size_t(0));
    }

    void failing_save_leaves_clipboard_and_panel()
    {
        Fixture f(Prompts{prompt("a", "A", "text")});
        QVERIFY(QDir(f.dir.path()).removeRecursively());  // nowhere left to write the file
        // When called directly, the failing save throws out of _use_prompt.
        QVERIFY_EXCEPTION_THROWN(f.p->_use_prompt(QStringLiteral("a")), nimbrel::Error);
        QCOMPARE(f.dm->prompts[0]["use_count"].get<int>(), 1);  // kept in memory
        // The count is bumped before the save, but the clipboard, the hide and the scheduling come
        // after it, so the failure stops them.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(f.panel->isVisible());
        QCOMPARE(f.scheduler.pending(), std::size_t(0));
    }

    // Reached from the event loop, the failure is logged by the crash capture and the loop goes on.
    void failing_save_is_logged()
    {
        QTemporaryDir logs;
        const QString log_path = logs.filePath(QStringLiteral("error.log"));
        // Points the error log at a temporary file so that the test can read what the crash
        // capture writes.
        QVERIFY(nimbrel::open_error_log(log_path.toStdString()));
        Fixture f(Prompts{prompt("a", "A", "text")});
        QVERIFY(QDir(f.dir.path()).removeRecursively());
        // The queued call delivers the slot from the event loop. There NimbrelApplication catches
        // the escaping exception instead of letting it reach the test.
        QMetaObject::invokeMethod(f.panel.get(), "_use_prompt", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("a")));
        // One pass of the event loop runs the queued call.
        QCoreApplication::processEvents();
        QFile log(log_path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains(QStringLiteral("[ERROR] Unhandled exception:")), qPrintable(text));
        // The log entry names the type of the exception.
        QVERIFY(text.contains(QStringLiteral("nimbrel::SaveError")));
        // The user sees it too, beside the pointer.
        QCOMPARE(last_toast_text(), QStringLiteral("保存失败"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(f.panel->isVisible());
    }

    // The window that had the focus at the summon gets it back before the keys go out.
    void paste_returns_focus_data()
    {
        QTest::addColumn<bool>("foreground_works");
        QTest::addColumn<int>("paste_ms");
        // A plain use pastes at 150 ms. Waiting for the focus to come back moves the paste to 160
        // ms, and a focus that never returns moves it to 250 ms, after which the chord goes out
        // anyway.
        QTest::addRow("focus comes back") << true << 160;
        QTest::addRow("focus never comes back") << false << 250;  // bounded: paste anyway
    }

    void paste_returns_focus()
    {
        QFETCH(bool, foreground_works);
        QFETCH(int, paste_ms);
        Fixture f(Prompts{prompt("a", "A", "text")});
        // Hiding the panel first makes toggle_at_cursor show it, and at that moment window 42 is
        // recorded as the one to give the focus back to.
        f.panel->hide();
        f.windows.focused = 42;
        f.panel->toggle_at_cursor();
        QVERIFY(f.panel->isVisible());
        f.windows.focused = 7;  // something else took the focus meanwhile
        // Clearing the list leaves only the requests made by the use.
        f.windows.foreground_requests.clear();
        f.windows.foreground_works = foreground_works;

        f.p->_use_prompt(QStringLiteral("a"));
        f.scheduler.advance_to(paste_ms - 1);
        QVERIFY(f.keys.events.empty());
        // Exactly one foreground request is made, for the window remembered at the summon and not
        // the one focused now.
        QCOMPARE(f.windows.foreground_requests, std::vector<nimbrel::WindowId>{42});
        f.scheduler.advance_to(paste_ms);
        QCOMPARE(f.keys.events, PASTE);
    }

    void empty_list_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("not_found_label");
        QTest::addRow("search without match") << QStringLiteral("zzz") << true;
        QTest::addRow("empty category") << QString() << false;
    }

    void empty_list()
    {
        QFETCH(QString, search);
        QFETCH(bool, not_found_label);
        Fixture f(Prompts{prompt("a", "A", "text", "写作")});
        // An empty search picks the category that holds no prompts. A search picks the category
        // with one prompt, which "zzz" then filters out.
        f.p->active_cat() = search.isEmpty() ? QStringLiteral("编程") : QStringLiteral("写作");
        f.p->search_text() = search;
        f.p->_build_prompts();

        QVBoxLayout* list = f.p->prompt_inner();
        QList<QString> shape;
        // Each layout item becomes its text, a "|centred" mark for a horizontally centred button,
        // or "stretch" for anything without a label or button widget.
        for (int i = 0; i < list->count(); ++i) {
            QLayoutItem* item = list->itemAt(i);
            if (auto* label = qobject_cast<QLabel*>(item->widget()))
                shape << label->text();
            else if (auto* button = qobject_cast<QPushButton*>(item->widget()))
                shape << button->text() + (item->alignment() == Qt::AlignHCenter ? "|centred" : "");
            else
                shape << QStringLiteral("stretch");
        }
        QList<QString> expected{QStringLiteral("stretch"), QStringLiteral("添加提示词|centred"),
                                QStringLiteral("stretch")};
        if (not_found_label)
            expected.prepend(QStringLiteral("未找到匹配"));
        QCOMPARE(shape, expected);
    }

    void separators_and_full_width_button()
    {
        Fixture f(Prompts{prompt("a", "A", "x"), prompt("b", "B", "y")});
        QVBoxLayout* list = f.p->prompt_inner();
        QList<int> heights;
        for (int i = 0; i < list->count(); ++i) {
            QWidget* widget = list->itemAt(i)->widget();
            // -1 marks items without a widget, such as the stretch.
            heights << (widget ? widget->maximumHeight() : -1);
        }
        // card, 6/1/6 separators, card, stretch, button
        using namespace nimbrel;
        // Between two cards come a gap, a rule and a gap, each as tall as its constant. The
        // stretch follows the last card.
        QCOMPARE(heights.mid(0, 6), (QList<int>{CARD_HEIGHT, CARD_GAP, CARD_RULE, CARD_GAP, CARD_HEIGHT, -1}));
        QLayoutItem* last = list->itemAt(list->count() - 1);
        QCOMPARE(qobject_cast<QPushButton*>(last->widget())->text(), QStringLiteral("添加提示词"));
        // When cards are present, the add button has no alignment and so spans the full width,
        // unlike the centred button of an empty list.
        QCOMPARE(last->alignment(), Qt::Alignment());
    }

    void show_use_count_read_at_every_build()
    {
        // A nonzero use_count under the default settings gives the card a use-count label.
        Fixture f(Prompts{prompt("a", "A", "x", "写作", 5)});
        QVERIFY(cards_of(*f.p).first()->use_count_label);
        f.dm->settings["show_use_count"] = false;
        // The setting is read at each build, so turning it off and rebuilding removes the label.
        f.p->_build_prompts();
        QVERIFY(!cards_of(*f.p).first()->use_count_label);
    }

    // U+FEFF is a character like any other in a prompt: the card and the clipboard keep it.
    void stored_text_reaches_card_and_clipboard_exactly_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QChar mark(0xFEFF);
        QTest::addRow("mark first") << QByteArray("\xEF\xBB\xBF开头") << QString(mark) + QStringLiteral("开头")
                                    << QString(mark) + QStringLiteral("开头");
        // This row puts the mark after a line break, where it is not at the start of the text.
        QTest::addRow("mark after a line break")
            << QByteArray("第一行\n\xEF\xBB\xBF第二行") << QStringLiteral("第一行\n") + mark + QStringLiteral("第二行")
            << QStringLiteral("第一行\n") + mark + QStringLiteral("第二行");
    }

    void stored_text_reaches_card_and_clipboard_exactly()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // toStdString keeps the raw UTF-8 bytes, so the stored content holds exactly these bytes.
        Fixture f(Prompts{prompt("a", "A", content.toStdString())});
        PromptItem* card = cards_of(*f.p).first();
        QCOMPARE(card->snippet_label->text(), shown);
        card->copy_button->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    void card_signals_reach_the_panel()
    {
        Fixture f(Prompts{prompt("a", "A", "text")});
        cards_of(*f.p).first()->copy_button->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("text"));
        // The copy button's click reaches the panel's use. The clipboard is written and the panel
        // hides at once, as it does with the flash off.
        QVERIFY(!f.panel->isVisible());
    }

    // A large library gets its cards as the list is scrolled, in the store's order, and the
    // list ends as a small one does.
    void large_list_fills_as_scrolled()
    {
        std::vector<Json> prompts;
        for (int i = 0; i < 60; ++i)
            prompts.push_back(prompt("p" + std::to_string(i), "name " + std::to_string(i), "c"));
        Fixture f(prompts);
        // The fill depends on the real viewport size, so the window must be exposed before
        // counting.
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.get()));
        QCoreApplication::processEvents();
        const int first = cards_of(*f.p).size();
        // Only part of the 60 cards is built at first, somewhere between 1 and 39.
        QVERIFY2(first > 0 && first < 40, qPrintable(QString::number(first)));

        QScrollBar* bar = f.p->prompt_area()->verticalScrollBar();
        // Scrolled through screen by screen, as a reader does.
        for (int round = 0; round < 200 && cards_of(*f.p).size() < 60; ++round) {
            // Moves one page down, clamped to the end of the bar.
            bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
            QCoreApplication::processEvents();
        }
        const QList<PromptItem*> cards = cards_of(*f.p);
        QCOMPARE(cards.size(), 60);
        // The cards must follow the store's order for no category, no search and "newest" sorting.
        std::vector<const Json*> expected = f.dm->get_prompts(std::nullopt, "", "newest");
        for (int i = 0; i < cards.size(); ++i)
            QCOMPARE(cards[i]->data["id"], (*expected[i])["id"]);
        // The add button still closes the list once it has been filled piece by piece.
        QLayoutItem* last = f.p->prompt_inner()->itemAt(f.p->prompt_inner()->count() - 1);
        QCOMPARE(qobject_cast<QPushButton*>(last->widget())->text(), QStringLiteral("添加提示词"));
    }

    void rebuild_replaces_a_partly_filled_list()
    {
        std::vector<Json> prompts;
        for (int i = 0; i < 100; ++i)
            prompts.push_back(prompt("p" + std::to_string(i), "n", "c", i % 2 ? "写作" : "编程"));
        Fixture f(prompts);
        f.p->active_cat() = QStringLiteral("写作");
        // The rebuild must replace the cards of the earlier build, including any still waiting to
        // be filled, and must not add to them.
        f.p->_build_prompts();
        QCoreApplication::processEvents();
        QScrollBar* bar = f.p->prompt_area()->verticalScrollBar();
        for (int round = 0; round < 100 && cards_of(*f.p).size() < 50; ++round) {
            bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
            QCoreApplication::processEvents();
        }
        const QList<PromptItem*> cards = cards_of(*f.p);
        // Exactly the 50 prompts of the chosen category end up as cards, with none left over from
        // the first build.
        QCOMPARE(cards.size(), 50);
        for (PromptItem* card : cards)
            QCOMPARE(card->data["category"].get<std::string>(), std::string("写作"));
    }
};

// The program's own application object, so that an exception escaping a slot meets the crash
// capture as it would in Nimbrel.
int main(int argc, char** argv)
{
    // The test object and qExec run inside this application object, so its exception handling is
    // in force.
    NimbrelApplication app(argc, argv);
    TestUsePrompt test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_use_prompt.moc"
