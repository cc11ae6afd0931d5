// The faults a person meets in a day of use, each checked on the widgets as they are drawn:
//
// | fault                              | before                                 | after                         |
// |------------------------------------|----------------------------------------|-------------------------------|
// | scroll bars                        | the platform's bar, arrows, grey track | 6 px, no arrows               |
// | 2,000 prompts                      | range of the ~32 cards made so far     | range of all, cards on demand |
// | a list opens scrolled              | the last list's scroll position        | at the top                    |
// | standard dialogs                   | "OK" and "Cancel"                      | "确定" and "取消"             |
// | the editor's category box          | square list, no highlight rows         | menu look, round, padded rows |
// | the sort button after its menu     | stays grey                             | grey only under the pointer   |
// | selected text                      | the platform's blue                    | the palette's accent          |
#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "dialogs/modal_driver.h"
#include "dialogs/prompt_dialog.h"
#include "dialogs/settings_dialog.h"
#include "panel/card_feed.h"
#include "panel/card_metrics.h"
#include "panel/panel_fixture.h"
#include "ui/qt_translations.h"
#include "ui/style.h"

using Json = nlohmann::ordered_json;

namespace {

std::vector<Json> many(int count, const std::string& category, const std::string& prefix = "p")
{
    std::vector<Json> prompts;
    for (int i = 0; i < count; ++i)
        prompts.push_back(PanelFixture::record(prefix + std::to_string(i), "name " + std::to_string(i),
                                               category, 0, 5000.0 - i));
    return prompts;
}

int count_colour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

// The card of the list whose middle is at `y` of the viewport, or nullptr.
PromptItem* card_at(PanelProbe& p, int y)
{
    for (PromptItem* card : cards_of(p)) {
        const QRect in_view(card->mapTo(p.prompt_area()->viewport(), QPoint(0, 0)), card->size());
        if (in_view.top() <= y && y < in_view.bottom())
            return card;
    }
    return nullptr;
}

}  // namespace

class TestEverydayLooks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(nimbrel::install_qt_translations(*qApp)); }

    void scroll_bars_have_the_thin_look_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addRow("sidebar") << "sidebar";
        QTest::addRow("prompt list") << "prompts";
        QTest::addRow("settings page") << "settings";
    }
    void scroll_bars_have_the_thin_look()
    {
        QFETCH(QString, area);
        PanelFixture f({"A"}, many(50, "A"));
        std::unique_ptr<SettingsDialog> settings;
        QScrollArea* scroll = area == "sidebar" ? f.p->sidebar_area() : f.p->prompt_area();
        if (area == "settings") {
            settings = std::make_unique<SettingsDialog>(*f.dm);
            scroll = settings->findChildren<QScrollArea*>().value(0);
            QVERIFY(scroll);
        }
        QScrollBar* bar = scroll->verticalScrollBar();
        bar->ensurePolished();
        QCOMPARE(bar->sizeHint().width(), 6);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.maximum = 1000;
        option.pageStep = 100;
        option.rect = QRect(0, 0, 6, 400);
        for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            QCOMPARE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).height(), 0);
        if (area == "prompts") {
            QVERIFY(bar->isVisible());
            QCOMPARE(bar->width(), 6);
        }
    }

    void long_list_spans_its_whole_range()
    {
        const int total = 2000;
        PanelFixture f({"A"}, many(total, "A"));
        const std::vector<const Json*> order = f.dm->get_prompts(std::nullopt, "", "newest");
        QScrollBar* bar = f.p->prompt_area()->verticalScrollBar();
        QWidget* viewport = f.p->prompt_area()->viewport();

        // The first screen is made by the rebuild itself, and only about that.
        f.p->_build_prompts();
        const int first_screen = cards_of(*f.p).size();
        QVERIFY(first_screen >= 1);
        QVERIFY(first_screen <= nimbrel::CardFeed::cards_per_screen(viewport->height()));
        QCOMPARE(cards_of(*f.p).first()->data["id"], (*order.front())["id"]);
        f.settle();

        f.settle();  // the cards of the next screen, then the layout
        QVERIFY2(bar->maximum() + bar->pageStep() >= total * nimbrel::CARD_PITCH,
                 qPrintable(QStringLiteral("%1 + %2").arg(bar->maximum()).arg(bar->pageStep())));
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->width(), 6);
        QVERIFY(cards_of(*f.p).size() < 100);

        // Dragging the thumb to the end shows the last cards with nothing else run first.
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum());
        bar->setSliderDown(false);
        f.settle();
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(cards_of(*f.p).last()->data["id"], (*order.back())["id"]);
        QVERIFY(card_at(*f.p, viewport->height() - 80));

        // And anywhere in between, the card in view is the one of that place.
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum() / 2);
        bar->setSliderDown(false);
        f.settle();
        const int middle = viewport->height() / 2;
        PromptItem* shown = card_at(*f.p, middle);
        QVERIFY(shown);
        const int place = (bar->value() + middle - nimbrel::LIST_MARGIN) / nimbrel::CARD_PITCH;
        QCOMPARE(shown->data["id"], (*order[std::size_t(place)])["id"]);
        QVERIFY(cards_of(*f.p).size() < 200);
    }

    void every_list_opens_at_its_top()
    {
        std::vector<Json> prompts = many(60, "A", "a");
        for (const Json& record : many(60, "B", "b"))
            prompts.push_back(record);
        PanelFixture f({"A", "B"}, prompts);
        QScrollBar* bar = f.p->prompt_area()->verticalScrollBar();
        f.p->_switch_cat(QStringLiteral("A"));
        f.settle();
        bar->setValue(500);
        f.settle();
        QCOMPARE(bar->value(), 500);
        f.p->_switch_cat(QStringLiteral("B"));
        f.settle();
        QCOMPARE(bar->value(), 0);
        PromptItem* first = cards_of(*f.p).first();
        QCOMPARE(first->data["id"].get<std::string>(), std::string("b0"));
        QCOMPARE(first->mapTo(f.p->prompt_area()->viewport(), QPoint(0, 0)).y(), nimbrel::LIST_MARGIN);
    }

    void standard_dialogs_speak_chinese()
    {
        PanelFixture f({"A"});
        QStringList rename_buttons;
        modal_driver::when_shown<QInputDialog>([&](QInputDialog* dialog) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                rename_buttons << button->text();
            dialog->reject();
        });
        f.p->_rename_category(QStringLiteral("A"));
        rename_buttons.sort();
        QCOMPARE(rename_buttons, QStringList({"取消", "确定"}));

        PromptDialog editor(*f.dm, std::nullopt, std::nullopt);
        auto* box = editor.findChild<QComboBox*>();
        QStringList new_category_buttons;
        modal_driver::when_shown<QInputDialog>([&](QInputDialog* dialog) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                new_category_buttons << button->text();
            dialog->reject();
        });
        box->setCurrentIndex(box->count() - 1);
        new_category_buttons.sort();
        QCOMPARE(new_category_buttons, QStringList({"取消", "确定"}));
    }

    void category_box_has_the_field_and_menu_looks()
    {
        PanelFixture f({"A", "B", "C"});
        PromptDialog editor(*f.dm, std::nullopt, std::nullopt);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto* box = editor.findChild<QComboBox*>();
        box->setFocus();
        QCoreApplication::processEvents();
        // The field look: rounded, its border stays `border` with the focus, no focus rectangle.
        const QImage field = box->grab().toImage();
        const QRgb border = QColor(nimbrel::palette::border).rgb();
        QCOMPARE(field.pixel(field.width() / 2, 0) & 0xFFFFFF, border & 0xFFFFFF);
        QVERIFY((field.pixel(0, 0) & 0xFFFFFF) != (border & 0xFFFFFF));
        QCOMPARE(field.pixel(0, field.height() / 2) & 0xFFFFFF, border & 0xFFFFFF);

        // The drop-down list: a rounded card with padded rows that follow the pointer.
        QVERIFY(qobject_cast<QStyledItemDelegate*>(box->itemDelegate()));
        QVERIFY(box->view()->hasMouseTracking());
        box->showPopup();
        QWidget* popup = box->view()->window();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QVERIFY(popup->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(box->view()->visualRect(box->model()->index(0, 0)).height() >= 30);  // was 17
        // Every entry fits, the last one ("+ 新增分类…") included.
        const QRect last = box->view()->visualRect(box->model()->index(box->count() - 1, 0));
        QVERIFY(box->view()->viewport()->rect().contains(last));
        box->hidePopup();
    }

    void sort_button_is_grey_only_under_the_pointer()
    {
        PanelFixture f({"A"});
        QToolButton* sort = f.p->sort_btn();
        // The pointer rested on the button and clicked; while the menu held it, it moved away
        // (over the menu, then elsewhere) and the button heard nothing of it.
        QCursor::setPos(sort->window()->mapToGlobal(QPoint(300, 400)));
        f.settle();
        sort->setAttribute(Qt::WA_UnderMouse, true);
        const QRgb hover = QColor(nimbrel::palette::accent_light).rgb();
        QVERIFY(count_colour(sort->grab().toImage(), hover) > 100);

        QTimer::singleShot(50, sort, [sort] { sort->menu()->hide(); });
        sort->showMenu();
        f.settle();
        QVERIFY(!sort->testAttribute(Qt::WA_UnderMouse));
        QCOMPARE(count_colour(sort->grab().toImage(), hover), 0);
    }

    void selected_text_takes_the_palette_colours()
    {
        PanelFixture f({"A"});
        f.p->_expand_search();
        QLineEdit* field = f.p->search_input();
        field->setText(QStringLiteral("WWWWWWWW"));
        field->selectAll();
        const QImage image = field->grab().toImage();
        QVERIFY(count_colour(image, QColor(nimbrel::palette::accent).rgb()) > 50);
        QCOMPARE(count_colour(image, QGuiApplication::palette().color(QPalette::Highlight).rgb()), 0);
    }
};

QTEST_MAIN(TestEverydayLooks)
#include "test_everyday_looks.moc"
