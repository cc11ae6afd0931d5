/*
 * Exercises the panel's two parentless popups, the side preview and the AI-link card, using the
 * fixture's scheduler, which is advanced by hand in place of real time. Each test builds a Fixture
 * over two categories and the two PROMPTS. It then triggers a popup through the panel's methods or
 * through synthetic Enter and Leave events, and advances the scheduler across the show and hide
 * delays. Finally it checks visibility, position, the prompt JSON in memory and on disk, card
 * snippets and toasts. Data-driven tests vary the stored markdown_render and ai_links settings,
 * including missing and malformed values.
 */
#include <QtTest>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/nimbrel_application.h"
#include "base/error_log.h"
#include "base/single_shot_timer.h"
#include "library/settings.h"
#include "panel/panel_fixture.h"
#include "panel/prompt_item.h"
#include "popups/ai_links_popup.h"
#include "popups/preview_placement.h"
#include "popups/preview_popup.h"
#include "ui/toast.h"

using Json = nlohmann::ordered_json;
using Prompts = std::vector<Json>;

namespace {

// Every field other than id and content is fixed, so a save can be compared as a whole record: the
// unknown "x_kept" key must survive a rewrite, and use_count starts at 2 so one copy makes it 3.
Json prompt(const std::string& id, const std::string& content)
{
    return Json{{"id", id},         {"name", "name " + id}, {"content", content},
                {"category", "写作"}, {"tags", Json::array({"t"})}, {"use_count", 2},
                {"created_at", 1700000000.0}, {"x_kept", {{"a", 1}}}};
}

// "a" carries Markdown markers so the rendering test can tell rich text from plain text; "b" is
// plain text for the preview, save and copy tests.
const Prompts PROMPTS = {prompt("a", "**bold** text"), prompt("b", "second prompt")};

// Collects the text of each QPushButton among _lo's items, in order, skipping items that are not
// buttons, so only link rows are compared.
QStringList link_rows(AILinksPopup* popup)
{
    QStringList names;
    for (int i = 0; i < popup->_lo->count(); ++i)
        if (auto* row = qobject_cast<QPushButton*>(popup->_lo->itemAt(i)->widget()))
            names << row->text();
    return names;
}

// Delivers a bare event synchronously, standing in for the pointer crossing a widget without real
// mouse movement.
void send(QObject* receiver, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(receiver, &event);
}

struct Fixture : PanelFixture {
    explicit Fixture(const Json& settings = Json::object())
        : PanelFixture({"写作", "编程"}, PROMPTS, settings)
    {
        preview = p->preview_popup();
        links = p->_ai_popup();
    }
    // Toasts are closed at teardown because tests such as unknown_id_is_ignored expect
    // toast_texts() to start empty.
    ~Fixture() { close_toasts(); }

    // The side panel shown for `pid` as after a rest on its card's "预览".
    void preview_shown(const QString& pid)
    {
        p->_preview_prompt(pid);
        // Advances from the current time rather than from zero, so this also works after earlier
        // scheduler steps.
        scheduler.advance_to(scheduler.now + PreviewPopup::SHOW_DELAY_MS);
        QVERIFY(preview->isVisible());
    }

    PreviewPopup* preview = nullptr;
    AILinksPopup* links = nullptr;
};

}  // namespace

class TestPanelPopups : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test; the known text lets the copy test see that the clipboard was
    // replaced.
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("before")); }

    void both_popups_are_parentless_windows()
    {
        Fixture f;
        QVERIFY(f.preview->isWindow() && !f.preview->parent());
        QVERIFY(f.links->isWindow() && !f.links->parent());
        QVERIFY(!f.preview->isVisible());
        QVERIFY(!f.links->isVisible());
    }

    // Right of the container's top-right corner, as tall as the visible panel.
    void preview_opens_beside_the_panel()
    {
        Fixture f;
        f.p->_preview_prompt(QStringLiteral("b"));
        QCOMPARE(f.preview->_current_pid, std::optional<QString>(QStringLiteral("b")));
        QCOMPARE(f.preview->_raw_text, QStringLiteral("second prompt"));
        const QPoint anchor = f.p->container()->mapToGlobal(QPoint(f.p->container()->width(), 0));
        QCOMPARE(f.preview->_target_pos,
                 nimbrel::preview_position(anchor, PreviewPopup::WIDTH, f.p->_win_h(),
                                           QGuiApplication::primaryScreen()->geometry()));
        QCOMPARE(f.preview->height(), f.p->_win_h());
        // The show delay counts from the request at time 0: at 249 ms the preview is still hidden,
        // and at 250 ms it slides in.
        f.scheduler.advance_to(249);
        QVERIFY(!f.preview->isVisible());
        f.scheduler.advance_to(250);
        QVERIFY(f.preview->isVisible());

        // An id that is in no prompt changes nothing.
        f.p->_preview_prompt(QStringLiteral("missing"));
        QCOMPARE(f.preview->_current_pid, std::optional<QString>(QStringLiteral("b")));
        QVERIFY(f.preview->isVisible());
        // The unknown id neither retargets the preview nor restarts its show timer.
        QVERIFY(!f.preview->_show_delay->is_active());
    }

    void markdown_setting_data()
    {
        // Only a literal false selects plain text; a missing key or a non-boolean value such as
        // "no" falls back to rich text.
        QTest::addColumn<QString>("stored");  // JSON of markdown_render; empty: missing
        QTest::addColumn<Qt::TextFormat>("format");
        QTest::addRow("on") << "true" << Qt::RichText;
        QTest::addRow("off") << "false" << Qt::PlainText;
        QTest::addRow("missing") << "" << Qt::RichText;
        QTest::addRow("not a flag") << "\"no\"" << Qt::RichText;
    }

    void markdown_setting()
    {
        QFETCH(QString, stored);
        QFETCH(Qt::TextFormat, format);
        Fixture f;
        // An empty row erases the key, which tests a truly absent setting rather than a stored
        // empty value.
        if (stored.isEmpty())
            f.dm->settings.erase("markdown_render");
        else
            f.dm->settings["markdown_render"] = Json::parse(stored.toStdString());
        f.preview_shown(QStringLiteral("a"));
        QCOMPARE(f.preview->label->textFormat(), format);
        // The raw "**bold**" markers survive in the label's text only when it shows plain text.
        QCOMPARE(f.preview->label->text().contains(QStringLiteral("**bold**")),
                 format == Qt::PlainText);
    }

    // Resting on a card's "预览" asks for the side panel; leaving it lets it go.
    void card_preview_button()
    {
        Fixture f;
        PromptItem* card = cards_of(*f.p).at(1);
        send(card->_pb, QEvent::Enter);
        // Entering the button sets the target pid at once but only starts the delay; leaving at
        // 100 ms, before the delay ends, means the preview never appears, even at 2000 ms.
        QVERIFY(f.preview->_show_delay->is_active());
        QCOMPARE(f.preview->_current_pid, std::optional<QString>(QStringLiteral("b")));
        f.scheduler.advance_to(100);
        send(card->_pb, QEvent::Leave);
        f.scheduler.advance_to(2000);
        QVERIFY(!f.preview->isVisible());
    }

    // Only the content changes; the file is rewritten, the list rebuilt, and "已保存" shown.
    void edit_saved_from_the_side_panel()
    {
        Fixture f;
        f.preview_shown(QStringLiteral("a"));
        Json expected = f.dm->prompts[0];
        expected["content"] = "fixed text";
        f.preview->_edit_btn->click();
        // Leading and trailing whitespace is dropped on save, so "  fixed text \n" is stored as
        // "fixed text".
        f.preview->_editor->setPlainText(QStringLiteral("  fixed text \n"));
        f.preview->_save_btn->click();

        // Only prompt 0's content differs in memory and on disk; prompt 1 is written back
        // unchanged.
        QCOMPARE(f.dm->prompts[0], expected);
        QCOMPARE(f.on_disk()["prompts"][0], expected);
        QCOMPARE(f.on_disk()["prompts"][1], f.dm->prompts[1]);
        f.settle();
        // The rebuilt list is read only after settle(), and the preview and panel both stay open
        // after saving.
        QCOMPARE(cards_of(*f.p).first()->snippet_label->text(), QStringLiteral("fixed text"));
        QCOMPARE(toast_texts(), QStringList{QStringLiteral("已保存")});
        QVERIFY(f.preview->isVisible());
        QVERIFY(f.panel->isVisible());
    }

    void unknown_id_is_ignored()
    {
        Fixture f;
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // Saving under an unknown id leaves the file byte for byte as it was and shows no toast.
        f.p->_on_preview_saved(QStringLiteral("missing"), QStringLiteral("text"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QVERIFY(toast_texts().isEmpty());
    }

    // Reached from the event loop, a failing write is logged by the crash capture; the new
    // content stays in memory, the list is not rebuilt and nothing says "已保存".
    void failing_save_is_logged()
    {
        QTemporaryDir logs;
        const QString log_path = logs.filePath(QStringLiteral("error.log"));
        // The error log is opened before the fixture so the failure raised later has somewhere to
        // be written.
        QVERIFY(nimbrel::open_error_log(log_path.toStdString()));
        Fixture f;
        f.preview_shown(QStringLiteral("b"));
        f.preview->_enter_edit();
        f.preview->_editor->setPlainText(QStringLiteral("lost?"));
        // Removing the data directory makes the next write fail.
        QVERIFY(QDir(f.dir.path()).removeRecursively());
        // Queued, so _do_save runs from the event loop and its exception reaches the application's
        // capture rather than the test function; processEvents then runs it.
        QMetaObject::invokeMethod(f.preview, "_do_save", Qt::QueuedConnection);
        QCoreApplication::processEvents();

        QFile log(log_path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains(QStringLiteral("[ERROR] Unhandled exception:")), qPrintable(text));
        // The edit stays in memory even though it never reached the disk.
        QCOMPARE(f.dm->prompts[1]["content"].get<std::string>(), std::string("lost?"));
        QCOMPARE(cards_of(*f.p).at(1)->snippet_label->text(), QStringLiteral("second prompt"));
        // The failure is announced; nothing claims the edit was saved.
        QCOMPARE(toast_texts(), QStringList{QStringLiteral("保存失败")});
        QVERIFY(f.panel->isVisible());
    }

    // "复制" in the side panel is the card's use-and-paste.
    void copy_uses_the_prompt()
    {
        Fixture f;
        f.preview_shown(QStringLiteral("b"));
        f.preview->_copy_btn->click();
        // The use count on disk goes from 2 to 3, the clipboard holds the prompt in place of
        // "before", and both windows hide.
        QCOMPARE(f.on_disk()["prompts"][1]["use_count"].get<int>(), 3);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second prompt"));
        QVERIFY(!f.panel->isVisible());
        QVERIFY(!f.preview->isVisible());
        f.scheduler.advance_to(f.scheduler.now + 1000);
        // After the paste delay, four key events are recorded (press and release of two keys) and
        // the "已粘贴" toast is shown.
        QCOMPARE(f.keys.events.size(), std::size_t(4));
        QVERIFY(toast_texts().contains(QStringLiteral("已粘贴")));
    }

    // Hiding the panel hides both popups, and a slide-in still pending never comes.
    void popups_hide_with_the_panel()
    {
        Fixture f;
        // The link card shows at once, while the preview is only pending; hiding the panel hides
        // the card and cancels the pending slide-in, so it is still hidden at 2000 ms.
        f.p->_show_ai();
        f.p->_preview_prompt(QStringLiteral("a"));
        QVERIFY(f.links->isVisible());
        f.panel->hide();
        QVERIFY(!f.links->isVisible());
        f.scheduler.advance_to(2000);
        QVERIFY(!f.preview->isVisible());
    }

    void deactivation_hides_panel_and_popups()
    {
        Fixture f;
        f.preview_shown(QStringLiteral("a"));
        f.p->_show_ai();
        QWidget other;
        other.show();
        other.activateWindow();
        // Activating any other window hides the panel and both popups.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!f.panel->isVisible());
        QVERIFY(!f.preview->isVisible());
        QVERIFY(!f.links->isVisible());
    }

    // Editing takes the activation to the side panel: the panel stays. When it then goes to
    // another window, the panel's deactivation rule applies.
    void editing_keeps_the_panel()
    {
        Fixture f;
        f.panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.panel.get()));
        f.preview_shown(QStringLiteral("a"));
        f.preview->_edit_btn->click();
        // Edit mode activates the preview window; cancel hands activation back to the panel, and
        // the preview stays shown.
        QVERIFY(QTest::qWaitForWindowActive(f.preview));
        QVERIFY(f.panel->isVisible());
        QVERIFY(f.preview->isVisible());

        f.preview->_cancel_btn->click();
        QVERIFY(QTest::qWaitForWindowActive(f.panel.get()));
        QVERIFY(f.preview->isVisible());

        f.preview->_edit_btn->click();
        QVERIFY(QTest::qWaitForWindowActive(f.preview));
        QWidget other;
        other.show();
        other.activateWindow();
        // While the preview is active, a third window taking activation still hides both.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!f.panel->isVisible());
        QVERIFY(!f.preview->isVisible());
    }

    void links_from_the_setting_data()
    {
        QTest::addColumn<QString>("stored");  // JSON of ai_links; empty: missing
        QTest::addColumn<QStringList>("rows");
        // Rows follow the list order and keep duplicates; an empty list gives no rows rather than
        // the defaults, and only a missing key gives DEFAULT_AI_LINKS.
        QTest::addRow("in list order, duplicates kept")
            << R"([{"name":"B","url":"https://b/"},{"name":"A","url":"https://a/"},{"name":"A","url":"https://c/"}])"
            << QStringList{"B", "A", "A"};
        QTest::addRow("empty list") << "[]" << QStringList{};
        QStringList defaults;
        for (const nimbrel::LinkRecord& link : nimbrel::DEFAULT_AI_LINKS)
            defaults << QString::fromStdString(link.name);
        QTest::addRow("missing") << "" << defaults;
    }

    // The pointer entering the globe button shows the card; the button still gets the event.
    void links_from_the_setting()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, rows);
        Fixture f;
        if (stored.isEmpty())
            f.dm->settings.erase("ai_links");
        else
            f.dm->settings["ai_links"] = Json::parse(stored.toStdString());
        QToolButton* globe = f.p->_ai_btn();
        QEvent enter(QEvent::Enter);
        // eventFilter returns false for both Enter and the press, so the globe button still
        // handles them.
        QVERIFY(!f.p->eventFilter(globe, &enter));
        QVERIFY(f.links->isVisible());
        QCOMPARE(link_rows(f.links), rows);
        // The card is placed 4 px below the globe's bottom-left corner.
        QCOMPARE(f.links->pos(), globe->mapToGlobal(QPoint(0, globe->height() + 4)));
        QEvent press(QEvent::MouseButtonPress);
        QVERIFY(!f.p->eventFilter(globe, &press));
    }

    // A link list changed meanwhile shows at the next hover.
    void reentering_rebuilds_from_the_current_setting()
    {
        Fixture f;
        QToolButton* globe = f.p->_ai_btn();
        send(globe, QEvent::Enter);
        // The setting changes while the card is shown; the rows update only when the button is
        // entered again.
        nimbrel::SettingsWriter(f.dm->settings).set_ai_links({{"New", "https://new.example/"}});
        send(globe, QEvent::Leave);
        // Re-entering at 300 ms, before the 400 ms hide, rebuilds the rows and cancels the hide,
        // so the card is still visible at 2000 ms.
        f.scheduler.advance_to(300);
        send(globe, QEvent::Enter);
        QCOMPARE(link_rows(f.links), QStringList{"New"});
        f.scheduler.advance_to(2000);
        QVERIFY(f.links->isVisible());
    }

    void leaving_the_globe_button_data()
    {
        QTest::addColumn<bool>("into_the_card");
        QTest::addColumn<bool>("shown");
        QTest::addRow("sideways: gone 400 ms later") << false << false;
        QTest::addRow("down into the card: stays") << true << true;
    }

    void leaving_the_globe_button()
    {
        QFETCH(bool, into_the_card);
        QFETCH(bool, shown);
        Fixture f;
        QToolButton* globe = f.p->_ai_btn();
        send(globe, QEvent::Enter);
        send(globe, QEvent::Leave);
        // The leave happens at time 0, so the hide is due at 400 ms; entering the card at 200 ms
        // keeps it open past that point.
        f.scheduler.advance_to(200);
        if (into_the_card)
            send(f.links, QEvent::Enter);
        f.scheduler.advance_to(399);
        QVERIFY(f.links->isVisible());
        f.scheduler.advance_to(400);
        QCOMPARE(f.links->isVisible(), shown);
    }
};

// The program's own application object, so that an exception escaping a slot meets the crash
// capture as it would in Nimbrel.
int main(int argc, char** argv)
{
    // The program's own application class replaces QTEST_MAIN, so the queued-save test sees the
    // same crash capture as the program.
    NimbrelApplication app(argc, argv);
    TestPanelPopups test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_panel_popups.moc"
