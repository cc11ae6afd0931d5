/*
 * Checks PromptItem, the card built from one prompt JSON record, on five points: which second-row
 * widgets exist for a given category and use count, that name and snippet keep markup as literal
 * text, how a blank snippet affects layout, which signals the buttons emit with the record's id,
 * and how hover toggles the overlay and the stylesheet. Each test builds a card straight from a
 * parsed JSON string. The layout and hover tests show the card and wait for it to be exposed so
 * that geometry is real. The send helper drives hover without moving the pointer.
 */
#include <QtTest>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "panel/card_metrics.h"
#include "panel/prompt_item.h"

using Json = nlohmann::ordered_json;

namespace {

// Delivers a parameterless event synchronously through sendEvent, so the target's handlers have
// already run when the next test line executes; the event lives on the stack because sendEvent
// does not take ownership of it.
void send(QObject* target, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace

class TestPromptItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void second_row_data()
    {
        // Each row gives the raw record, the show_use_count flag and the expected pill and count
        // texts; an empty expectation means the widget pointer itself must be null.
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("show_use_count");
        QTest::addColumn<QString>("pill");   // empty: no pill
        QTest::addColumn<QString>("count");  // empty: no count label

        QTest::addRow("category and count")
            << R"({"id":"a","name":"N","category":"写作","use_count":3})" << true
            << QStringLiteral("写作") << QStringLiteral("已用 3 次");
        // The category pill does not depend on the flag; only the count label is suppressed.
        QTest::addRow("count hidden by setting")
            << R"({"id":"a","name":"N","category":"写作","use_count":3})" << false
            << QStringLiteral("写作") << QString();
        // An empty category yields no pill, and a zero count yields no count label even with the
        // flag on.
        QTest::addRow("empty category, zero count")
            << R"({"id":"a","name":"N","category":"","use_count":0})" << true << QString() << QString();
        // Missing keys behave like the empty category and zero count.
        QTest::addRow("fields missing") << R"({"id":"a","name":"N"})" << true << QString() << QString();
        // The count is shown without digit grouping: 12345 stays 12345.
        QTest::addRow("large count") << R"({"id":"a","name":"N","use_count":12345})" << true << QString()
                                     << QStringLiteral("已用 12345 次");
    }

    void second_row()
    {
        QFETCH(QString, record);
        QFETCH(bool, show_use_count);
        QFETCH(QString, pill);
        QFETCH(QString, count);
        PromptItem card(Json::parse(record.toStdString()), show_use_count);
        // A null pointer is mapped to an empty string, so an absent widget and an empty
        // expectation compare equal.
        QCOMPARE(card.category_pill ? card.category_pill->text() : QString(), pill);
        QCOMPARE(card.use_count_label ? card.use_count_label->text() : QString(), count);
    }

    void texts_are_plain()
    {
        // Markup in name and content must survive as literal characters, and the newline inside
        // content is kept.
        PromptItem card(Json::parse(R"({"id":"a","name":"<b>bold</b>","content":"<i>x</i>\ny"})"));
        QCOMPARE(card.name_label->textFormat(), Qt::PlainText);
        QCOMPARE(card.name_label->text(), QStringLiteral("<b>bold</b>"));
        QCOMPARE(card.snippet_label->textFormat(), Qt::PlainText);
        QCOMPARE(card.snippet_label->text(), QStringLiteral("<i>x</i>\ny"));
    }

    // With no snippet a stretch stands in its place, so the name and the second row stay at the top.
    void blank_content_keeps_labels_at_top()
    {
        // Content of only spaces and a newline counts as blank, so no snippet label is created.
        PromptItem card(Json::parse(R"({"id":"a","name":"Name","category":"c","content":"  \n "})"));
        QVERIFY(!card.snippet_label);
        card.resize(400, nimbrel::CARD_HEIGHT);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // The 12 px and 70 px bounds check that the name and the pill sit near the top of a card
        // of CARD_HEIGHT rather than being spread down it.
        QVERIFY(card.name_label->geometry().top() <= 12);
        QVERIFY(card.category_pill->geometry().bottom() < 70);
    }

    void buttons_emit_with_id()
    {
        PromptItem card(Json::parse(R"({"id":"p-1","name":"N"})"));
        QSignalSpy use(&card, &PromptItem::use_requested);
        QSignalSpy edit(&card, &PromptItem::edit_requested);
        QSignalSpy preview(&card, &PromptItem::preview_requested);
        card.copy_button->click();
        card.edit_button->click();
        card._pb->click();
        QCOMPARE(use.count(), 1);
        // The first argument of the first emission carries the record's id unchanged.
        QCOMPARE(use.at(0).at(0).toString(), QStringLiteral("p-1"));
        QCOMPARE(edit.count(), 1);
        QCOMPARE(edit.at(0).at(0).toString(), QStringLiteral("p-1"));
        // None of the three clicks emits preview_requested.
        QCOMPARE(preview.count(), 0);  // a click on "预览" does nothing
    }

    void hover_shows_overlay_and_layers_cover_card()
    {
        PromptItem card(Json::parse(R"({"id":"a","name":"N"})"));
        card.resize(420, nimbrel::CARD_HEIGHT);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Overlay and content layer both fill the whole card at exactly the size set by resize.
        QCOMPARE(card.overlay->geometry(), QRect(0, 0, 420, nimbrel::CARD_HEIGHT));
        QCOMPARE(card.content_widget->geometry(), QRect(0, 0, 420, nimbrel::CARD_HEIGHT));
        QVERIFY(!card.overlay->isVisible());
        // Saved so the test can prove that Leave restores the very same stylesheet string.
        const QString normal = card.styleSheet();
        send(&card, QEvent::Enter);
        QVERIFY(card.overlay->isVisible());
        // Hover adds the #F8F8F8 colour to the card's stylesheet.
        QVERIFY(card.styleSheet().contains(QStringLiteral("#F8F8F8")));
        send(&card, QEvent::Leave);
        QVERIFY(!card.overlay->isVisible());
        QCOMPARE(card.styleSheet(), normal);
    }

    void preview_button_to_copy_button()
    {
        PromptItem card(Json::parse(R"({"id":"p-9","name":"N"})"));
        QSignalSpy preview(&card, &PromptItem::preview_requested);
        QSignalSpy hide(&card, &PromptItem::preview_hide_requested);
        // The card is entered first, as a real pointer would before reaching any child.
        send(&card, QEvent::Enter);
        send(card._pb, QEvent::Enter);
        // Exactly one emission, carrying this card's id.
        QCOMPARE(preview.count(), 1);
        QCOMPARE(preview.at(0).at(0).toString(), QStringLiteral("p-9"));
        // Moving onto a sibling button inside the card: only the button is left.
        send(card._pb, QEvent::Leave);
        send(card.copy_button, QEvent::Enter);
        // One hide request from leaving the button, yet the overlay stays up because the card
        // itself was never left.
        QCOMPARE(hide.count(), 1);
        QVERIFY(!card.overlay->isHidden());
    }

    void leaving_card_from_preview_button()
    {
        PromptItem card(Json::parse(R"({"id":"p-9","name":"N"})"));
        QSignalSpy hide(&card, &PromptItem::preview_hide_requested);
        send(&card, QEvent::Enter);
        send(card._pb, QEvent::Enter);
        send(card._pb, QEvent::Leave);
        send(&card, QEvent::Leave);
        // Two hide requests: one when the button is left and one when the card is left.
        QCOMPARE(hide.count(), 2);
        QVERIFY(card.overlay->isHidden());
    }
};

QTEST_MAIN(TestPromptItem)
#include "test_prompt_item.moc"
