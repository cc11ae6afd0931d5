#include <QtTest>

#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "panel/card_selection.h"
#include "panel/panel_fixture.h"

using nimbrel::CardSelection;
using nimbrel::PanelKey;
using Json = nlohmann::ordered_json;
using Steps = QList<int>;
Q_DECLARE_METATYPE(nimbrel::PanelKey)

namespace {

// Prompts "p0", "p1", ... named "提示 0", ..., newest first (the list's default order).
std::vector<Json> prompts(int count)
{
    std::vector<Json> list;
    for (int i = 0; i < count; ++i) {
        Json record = PanelFixture::record("p" + std::to_string(i), "提示 " + std::to_string(i), "A", 0,
                                           2000.0 - i);
        record["content"] = "content of " + std::to_string(i);
        list.push_back(record);
    }
    return list;
}

// A key as a person presses it: to whatever has the focus in the panel.
void press(PanelFixture& f, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : f.panel.get(), static_cast<Qt::Key>(key), modifiers);
}

// Text as an input method or a keyboard delivers it, one character per key press.
void type(PanelFixture& f, const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        QKeyEvent event(QEvent::KeyPress, c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0,
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(target ? target : f.panel.get(), &event);
    }
}

std::optional<int> selected(PanelFixture& f)
{
    const QList<PromptItem*> cards = cards_of(*f.p);
    std::optional<int> found;
    for (int i = 0; i < cards.size(); ++i)
        if (cards[i]->is_selected()) {
            if (found)
                return -1;  // two rings: a fault of its own
            found = i;
        }
    return found;
}

}  // namespace

class TestPanelKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { close_toasts(); }

    // Down and Up over a list: from nothing either picks the first, the ends hold, Enter takes
    // the picked card or the first.
    void selection_moves_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<int>("current");  // -1: none
        QTest::addColumn<int>("target");   // -1: none
        QTest::addRow("nothing pressed") << 3 << Steps{} << -1 << 0;
        QTest::addRow("down picks the first") << 3 << Steps{+1} << 0 << 0;
        QTest::addRow("up picks the first") << 3 << Steps{-1} << 0 << 0;
        QTest::addRow("down twice") << 3 << Steps{+1, +1} << 1 << 1;
        QTest::addRow("down past the end") << 3 << Steps{+1, +1, +1, +1, +1} << 2 << 2;
        QTest::addRow("up past the top") << 3 << Steps{+1, +1, -1, -1, -1} << 0 << 0;
        QTest::addRow("one card") << 1 << Steps{+1, +1, -1} << 0 << 0;
        QTest::addRow("empty list") << 0 << Steps{+1, -1} << -1 << -1;
    }

    void selection_moves()
    {
        QFETCH(int, count);
        QFETCH(Steps, steps);
        QFETCH(int, current);
        QFETCH(int, target);
        CardSelection selection;
        selection.reset(count);
        for (int step : steps)
            selection.move(step);
        QCOMPARE(selection.current().value_or(-1), current);
        QCOMPARE(selection.target().value_or(-1), target);
        selection.reset(count);  // a new list forgets the pick
        QVERIFY(!selection.current());
    }

    void keys_are_sorted_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<PanelKey>("kind");
        QTest::addRow("letter") << int(Qt::Key_F) << 0 << "f" << PanelKey::Type;
        QTest::addRow("capital") << int(Qt::Key_F) << int(Qt::ShiftModifier) << "F" << PanelKey::Type;
        QTest::addRow("digit") << int(Qt::Key_3) << 0 << "3" << PanelKey::Type;
        QTest::addRow("chinese from an input method") << 0 << 0 << "翻" << PanelKey::Type;
        QTest::addRow("ctrl+f is a shortcut") << int(Qt::Key_F) << int(Qt::ControlModifier) << "\x06"
                                              << PanelKey::None;
        QTest::addRow("alt+f is a shortcut") << int(Qt::Key_F) << int(Qt::AltModifier) << "f" << PanelKey::None;
        QTest::addRow("space") << int(Qt::Key_Space) << 0 << " " << PanelKey::None;
        QTest::addRow("backspace") << int(Qt::Key_Backspace) << 0 << "\b" << PanelKey::None;
        QTest::addRow("shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << PanelKey::None;
        QTest::addRow("down") << int(Qt::Key_Down) << 0 << "" << PanelKey::Next;
        QTest::addRow("keypad down") << int(Qt::Key_Down) << int(Qt::KeypadModifier) << "" << PanelKey::Next;
        QTest::addRow("up") << int(Qt::Key_Up) << 0 << "" << PanelKey::Previous;
        QTest::addRow("ctrl+up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << "" << PanelKey::None;
        QTest::addRow("return") << int(Qt::Key_Return) << 0 << "\r" << PanelKey::Use;
        QTest::addRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << PanelKey::Use;
        QTest::addRow("tab") << int(Qt::Key_Tab) << 0 << "\t" << PanelKey::SwitchFocus;
        QTest::addRow("shift+tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "" << PanelKey::SwitchFocus;
        QTest::addRow("esc") << int(Qt::Key_Escape) << 0 << "\x1b" << PanelKey::Escape;
    }

    void keys_are_sorted()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(PanelKey, kind);
        QCOMPARE(nimbrel::classify_panel_key(key, Qt::KeyboardModifiers(modifiers), text), kind);
    }

    // Typing in the shown panel opens the search with the character; Esc clears a search with
    // text (the list comes back whole), and only then hides.
    void typing_searches_and_esc_clears_then_hides()
    {
        PanelFixture f({"A"}, prompts(3));
        f.panel->setFocus();
        QVERIFY(!f.p->search_input()->isVisible());
        type(f, "2");
        QVERIFY(f.p->search_input()->isVisible());
        QVERIFY(f.p->search_input()->hasFocus());
        QCOMPARE(f.p->search_input()->text(), QStringLiteral("2"));
        QCOMPARE(f.p->search_text(), QStringLiteral("2"));
        QCOMPARE(cards_of(*f.p).size(), 1);
        type(f, "x");  // now straight into the field
        QCOMPARE(f.p->search_input()->text(), QStringLiteral("2x"));

        press(f, Qt::Key_Escape);
        QVERIFY(f.panel->isVisible());
        QCOMPARE(f.p->search_input()->text(), QString());
        QCOMPARE(cards_of(*f.p).size(), 3);
        press(f, Qt::Key_Escape);
        QVERIFY(!f.panel->isVisible());
    }

    // Summoned again with a search kept from before, the panel shows its results and holds it
    // selected: what is typed next replaces it, as in any launcher, and Enter uses what that
    // finds.
    void typing_after_a_summon_replaces_the_kept_search()
    {
        PanelFixture f({"A"}, prompts(12));
        f.panel->setFocus();
        type(f, "11");
        press(f, Qt::Key_Return);
        QVERIFY(!f.panel->isVisible());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("content of 11"));

        f.summon_at(QPoint(300, 300));
        QApplication::setActiveWindow(f.panel.get());
        f.settle();  // (a line edit without the focus drops its selection once activated)
        QLineEdit* field = f.p->search_input();
        QCOMPARE(field->text(), QStringLiteral("11"));
        QCOMPARE(field->selectedText(), QStringLiteral("11"));
        QCOMPARE(cards_of(*f.p).size(), 1);  // the kept search's results
        type(f, "10");
        QCOMPARE(field->text(), QStringLiteral("10"));
        QCOMPARE(cards_of(*f.p).size(), 1);
        press(f, Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("content of 10"));

        // A field emptied meanwhile has nothing to select; typing simply searches.
        f.summon_at(QPoint(300, 300));
        QApplication::setActiveWindow(f.panel.get());
        field->clear();
        f.panel->setFocus();
        type(f, "3");
        QCOMPARE(field->text(), QStringLiteral("3"));
    }

    // Down moves a ring over the cards, Enter uses the ringed card exactly as its "复制" does;
    // with no ring, the first card.
    void enter_uses_the_selected_card_data()
    {
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("used");
        QTest::addRow("no selection: the first") << 0 << "p0";
        QTest::addRow("one down: the first") << 1 << "p0";
        QTest::addRow("three downs: the third") << 3 << "p2";
    }

    void enter_uses_the_selected_card()
    {
        QFETCH(int, downs);
        QFETCH(QString, used);
        PanelFixture f({"A"}, prompts(4));
        f.panel->setFocus();
        for (int i = 0; i < downs; ++i)
            press(f, Qt::Key_Down);
        QCOMPARE(selected(f).value_or(-1), downs - 1);
        press(f, Qt::Key_Return);
        const std::string id = used.toStdString();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromStdString("content of " + id.substr(1)));
        QVERIFY(!f.panel->isVisible());
        f.scheduler.advance_to(150);
        QCOMPARE(f.keys.events, (std::vector<std::string>{"press <ctrl>", "press v", "release v",
                                                           "release <ctrl>"}));
        QCOMPARE(toast_texts(), QStringList{QStringLiteral("已粘贴")});
        const Json on_disk = f.on_disk();
        for (const Json& record : on_disk["prompts"])
            QCOMPARE(record["use_count"].get<int>(), record["id"] == id ? 1 : 0);
    }

    // In the search field Up, Down and Enter still drive the list; a new search drops the ring.
    void the_search_field_drives_the_list()
    {
        PanelFixture f({"A"}, prompts(12));
        f.panel->setFocus();
        type(f, "of 1");  // "content of 1", "... 10", "... 11"
        QCOMPARE(cards_of(*f.p).size(), 3);
        press(f, Qt::Key_Down);
        press(f, Qt::Key_Down);
        QCOMPARE(selected(f), std::optional<int>(1));
        QVERIFY(f.p->search_input()->hasFocus());
        type(f, "1");
        QCOMPARE(cards_of(*f.p).size(), 1);
        QCOMPARE(selected(f), std::optional<int>());
        press(f, Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("content of 11"));
    }

    // Tab goes from the search field to the list (ringing the first card) and back.
    void tab_goes_between_field_and_list()
    {
        PanelFixture f({"A"}, prompts(3));
        f.panel->setFocus();
        type(f, "提");
        QVERIFY(f.p->search_input()->hasFocus());
        press(f, Qt::Key_Tab);
        QVERIFY(f.p->prompt_list()->hasFocus());
        QCOMPARE(selected(f), std::optional<int>(0));
        press(f, Qt::Key_Down);
        QCOMPARE(selected(f), std::optional<int>(1));
        press(f, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(f.p->search_input()->hasFocus());
        QCOMPARE(f.p->search_input()->text(), QStringLiteral("提"));
        QCOMPARE(selected(f), std::optional<int>(1));
    }

    // The list scrolls to the ring, also to cards the feed had not made yet, and back up.
    void the_list_follows_the_ring()
    {
        PanelFixture f({"A"}, prompts(80));
        f.panel->setFocus();
        const int made = cards_of(*f.p).size();
        QVERIFY(made < 60);
        for (int i = 0; i < 60; ++i)
            press(f, Qt::Key_Down);
        f.settle();
        QList<PromptItem*> cards = cards_of(*f.p);
        QVERIFY(cards.size() >= 60);
        QCOMPARE(selected(f), std::optional<int>(59));
        const QRect viewport = f.p->prompt_area()->viewport()->rect();
        auto on_screen = [&](QWidget* card) {
            const QRect r(card->mapTo(f.p->prompt_area()->viewport(), QPoint(0, 0)), card->size());
            return viewport.contains(r);
        };
        QVERIFY(on_screen(cards[59]));
        for (int i = 0; i < 59; ++i)
            press(f, Qt::Key_Up);
        f.settle();
        QCOMPARE(selected(f), std::optional<int>(0));
        QVERIFY(on_screen(cards[0]));
        QCOMPARE(f.p->prompt_area()->verticalScrollBar()->value(), 0);
    }

    // The ring is the keyboard's: the pointer over a card neither makes one nor moves it, and
    // the card's own hover look comes back when the ring leaves.
    void the_mouse_leaves_the_ring_alone()
    {
        PanelFixture f({"A"}, prompts(3));
        f.panel->setFocus();
        QList<PromptItem*> cards = cards_of(*f.p);
        const QString plain = cards[1]->styleSheet();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(cards[1], &enter);
        QCOMPARE(selected(f), std::optional<int>());
        press(f, Qt::Key_Down);
        QCOMPARE(selected(f), std::optional<int>(0));
        QVERIFY(cards[0]->styleSheet().contains(QStringLiteral("border: 2px solid")));
        QVERIFY(!cards[1]->styleSheet().contains(QStringLiteral("border: 2px solid")));
        QVERIFY(cards[1]->styleSheet() != plain);  // still hovered
        press(f, Qt::Key_Down);
        QVERIFY(!cards[0]->styleSheet().contains(QStringLiteral("border: 2px solid")));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(cards[1], &leave);
        QVERIFY(cards[1]->styleSheet().contains(QStringLiteral("border: 2px solid")));
    }

    // Keys of the panel's dialogs are theirs: typing in one does not open the panel's search.
    void dialogs_keep_their_keys()
    {
        PanelFixture f({"A"}, prompts(3));
        QDialog dialog(f.panel.get());
        QLineEdit field(&dialog);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        field.setFocus();
        QTest::keyClicks(&field, "ab");
        QCOMPARE(field.text(), QStringLiteral("ab"));
        QTest::keyClick(&field, Qt::Key_Escape);
        QVERIFY(f.panel->isVisible());
        QVERIFY(!f.p->search_input()->isVisible());
    }

    // An input method talks to the focused widget: the panel (or the list) stands in for the
    // search field, which opens for the composition without taking the focus (that would end
    // the composition) and takes it once the text is committed.
    void input_method_composes_into_the_search_data()
    {
        QTest::addColumn<bool>("from_list");
        QTest::addRow("panel focused") << false;
        QTest::addRow("list focused") << true;
    }

    void input_method_composes_into_the_search()
    {
        QFETCH(bool, from_list);
        std::vector<Json> list = prompts(2);
        list[1]["name"] = "中文说明";
        PanelFixture f({"A"}, list);
        if (from_list)
            f.p->prompt_list()->setFocus();
        else
            f.panel->setFocus();
        QWidget* focused = QApplication::focusWidget();
        QInputMethodQueryEvent asked(Qt::ImEnabled | Qt::ImCursorRectangle);
        QApplication::sendEvent(focused, &asked);
        QVERIFY(asked.value(Qt::ImEnabled).toBool());
        // The candidates open by the search button, where the field will be.
        const QRect button(f.p->toolbar()->_search_btn()->mapToGlobal(QPoint(0, 0)),
                           f.p->toolbar()->_search_btn()->size());
        const QRect cursor = asked.value(Qt::ImCursorRectangle).toRect();
        QCOMPARE(QRect(focused->mapToGlobal(cursor.topLeft()), cursor.size()), button);

        QInputMethodEvent preedit(QStringLiteral("zhong wen"), {});
        QApplication::sendEvent(focused, &preedit);
        QVERIFY(f.p->search_input()->isVisible());
        QVERIFY(!f.p->search_input()->hasFocus());
        QCOMPARE(f.p->search_input()->text(), QString());  // the preedit is no search yet
        QCOMPARE(cards_of(*f.p).size(), 2);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中文"));
        QApplication::sendEvent(focused, &commit);
        QCOMPARE(f.p->search_input()->text(), QStringLiteral("中文"));
        QCOMPARE(cards_of(*f.p).size(), 1);
        QTRY_VERIFY(f.p->search_input()->hasFocus());
    }

    // A composition given up leaves the search as it was: closed.
    void abandoned_composition_closes_the_field_again()
    {
        PanelFixture f({"A"}, prompts(2));
        f.panel->setFocus();
        QInputMethodEvent preedit(QStringLiteral("z"), {});
        QApplication::sendEvent(f.panel.get(), &preedit);
        QVERIFY(f.p->search_input()->isVisible());
        QInputMethodEvent cancel;
        QApplication::sendEvent(f.panel.get(), &cancel);
        QTRY_VERIFY(!f.p->search_input()->isVisible());
        QVERIFY(f.p->toolbar()->_search_btn()->isVisible());
    }
};

QTEST_MAIN(TestPanelKeys)
#include "test_panel_keys.moc"
