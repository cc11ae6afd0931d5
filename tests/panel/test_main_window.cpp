/*
 * Checks the main panel window: how it is built (flags, fixed size, toolbar order, tooltips), how
 * the zoom and font-size settings scale it, summoning at the pointer, when deactivation, Escape
 * and the close button hide it, the layout-clearing helper, and the drawn toolbar icons. Each test
 * builds a PanelFixture, often NotShown, and inspects internals through the probe f.p, such as
 * _win_w, _docked and _cat_items. Shown reduces what a person sees of the contents to strings and
 * numbers, so the state after a summon can be compared with a fresh _build_ui taken at the same
 * moment. Timed work runs only when a test calls settle or advances summon_scheduler.
 */
#include <QtTest>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "panel/panel_fixture.h"
#include "panel/panel_geometry.h"
#include "ui/clear_layout.h"
#include "ui/card_dialog.h"

namespace {

void deactivate(MainWindow& panel)
{
    // Another application took the activation.
    QApplication::setActiveWindow(nullptr);
    // ActivationChange is sent directly, so the panel runs its deactivation handling before the
    // caller checks visibility.
    QEvent change(QEvent::ActivationChange);
    QApplication::sendEvent(&panel, &change);
}


// What a person sees of the panel's contents: the sidebar rows with their counts and the active
// one, the cards in order with their counts, how far the list is scrolled, the keyboard's
// selection and any card shown as under the pointer.
struct Shown {
    // Each row reads "label count", with " *" added to the active one.
    QStringList rows;
    // Each card reads as its name, followed by its use count when the card has a count label.
    QStringList cards;
    int scroll = 0;
    // True if any card is keyboard-selected.
    bool selected = false;
    // True if any card's overlay exists and is not hidden.
    bool hovered = false;

    // All five fields must match; this is how a summoned state is compared with a rebuilt one.
    bool operator==(const Shown& o) const
    {
        return rows == o.rows && cards == o.cards && scroll == o.scroll && selected == o.selected
               && hovered == o.hovered;
    }
};

Shown shown(PanelFixture& f)
{
    Shown seen;
    for (CategoryItem* row : f.p->_cat_items())
        seen.rows << row->label->text() + " " + row->count_label->text() + (row->is_active ? " *" : "");
    for (PromptItem* card : cards_of(*f.p)) {
        // Cards without a use-count label contribute only the name, so turning the count off
        // changes these strings.
        seen.cards << card->name_label->text()
                          + (card->use_count_label ? " " + card->use_count_label->text() : QString());
        seen.selected = seen.selected || card->is_selected();
        seen.hovered = seen.hovered || (card->overlay && !card->overlay->isHidden());
    }
    seen.scroll = f.p->prompt_area()->verticalScrollBar()->value();
    return seen;
}

// QCOMPARE calls this when two Shown values differ. It lists every row but only the first four
// cards, to keep the message short.
char* toString(const Shown& seen)  // for QCOMPARE's message
{
    return QTest::toString(QStringLiteral("rows %1 | cards %2 | scroll %3%4%5")
                               .arg(seen.rows.join(", "), seen.cards.mid(0, 4).join(", "))
                               .arg(seen.scroll)
                               .arg(seen.selected ? " | selected" : "", seen.hovered ? " | hovered" : ""));
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void construction_builds_the_window_and_its_fields()
    {
        PanelFixture f(PanelFixture::NotShown{});
        MainWindow& w = *f.panel;
        PanelProbe& p = *f.p;
        const Qt::WindowFlags flags = w.windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        // The masked window type must be exactly Tool, not merely share bits with it.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(w.hasMouseTracking());
        QCOMPARE(w.windowTitle(), QStringLiteral("Nimbrel"));
        // Fixed at 612 × 712: the 580 × 680 container plus a 16 px shadow margin on each side.
        QCOMPARE(w.minimumSize(), QSize(612, 712));
        QCOMPARE(w.maximumSize(), QSize(612, 712));
        QCOMPARE(p.container()->geometry(), QRect(16, 16, 580, 680));
        QCOMPARE(p.toolbar()->height(), 52);
        QCOMPARE(p.sidebar_frame()->width(), 148);

        QVERIFY(!p.active_cat());
        QCOMPARE(p.search_text(), QString());
        QCOMPARE(p.sort_by(), QStringLiteral("newest"));
        QVERIFY(!p._docked());
        QVERIFY(!p._dock_hidden());
        QVERIFY(!p._ignore_deactivate());
        QCOMPARE(p._win_w(), 580);
        QCOMPARE(p._win_h(), 680);
        QCOMPARE(p._sidebar_w(), 148);

        // The toolbar: search, field, stretch, then five buttons, each with its tooltip.
        const QList<QPair<QToolButton*, QString>> buttons = {
            {p._search_btn(), "搜索"}, {p._ai_btn(), "链接跳转"},  {p.sort_btn(), "排序"},
            {p.settings_btn(), "设置"}, {p.minimize_btn(), "最小化"}, {p.close_btn(), "隐藏"}};
        for (const auto& [button, tip] : buttons) {
            QCOMPARE(button->toolTip(), tip);
            QCOMPARE(button->size(), QSize(36, 36));
            QCOMPARE(button->iconSize(), QSize(24, 24));
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(button->parentWidget(), p.toolbar());
        }
        auto* bar = static_cast<QHBoxLayout*>(p.toolbar()->layout());
        QCOMPARE(bar->count(), 8);
        QCOMPARE(bar->itemAt(0)->widget(), p._search_btn());
        QCOMPARE(bar->itemAt(1)->widget(), p.search_input());
        QVERIFY(bar->itemAt(2)->spacerItem());
        QCOMPARE(bar->itemAt(3)->widget(), p._ai_btn());
        QCOMPARE(bar->itemAt(7)->widget(), p.close_btn());
        QCOMPARE(bar->contentsMargins(), QMargins(10, 0, 8, 0));
        QCOMPARE(bar->spacing(), 4);

        QVERIFY(p.search_input()->isHidden());
        QCOMPARE(p.search_input()->placeholderText(), QStringLiteral("搜索…"));
        QCOMPARE(p.search_input()->maximumWidth(), 220);

        QCOMPARE(p.sort_btn()->popupMode(), QToolButton::InstantPopup);
        QStringList sorts;
        for (QAction* action : p.sort_btn()->menu()->actions())
            sorts << action->text();
        QCOMPARE(sorts, (QStringList{"按时间（默认）", "按首字母", "按使用频率"}));

        QCOMPARE(p.add_cat_btn()->text(), QStringLiteral("+ 添加分类"));
        QVERIFY(p._highlight()->isHidden());
        QCOMPARE(p._highlight()->parentWidget(), p.sidebar_widget());
        QCOMPARE(p._highlight()->height(), 44);
        QCOMPARE(p._highlight_anim()->duration(), 150);
        QCOMPARE(p._highlight_anim()->easingCurve().type(), QEasingCurve::OutCubic);
        QCOMPARE(p.sidebar_area()->widget(), p.sidebar_widget());
        QCOMPARE(p.prompt_area()->widget(), p.prompt_widget());
        QCOMPARE(p.sidebar_area()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(p.prompt_area()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(p.sidebar_inner()->spacing(), 4);
        QCOMPARE(p.prompt_inner()->contentsMargins(), QMargins(8, 8, 8, 8));
        QCOMPARE(p.prompt_inner()->spacing(), 2);
    }

    void zoom_sets_sizes_and_font_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("sidebar");
        QTest::addColumn<int>("font");
        // Sizes scale the 580 × 680 container and the 148 px sidebar, then add 32, with results
        // truncated. At 1.25 the window is (725 + 32) × (850 + 32) and the sidebar 185. At 0.8 it
        // is (464 + 32) × (544 + 32), and 148 × 0.8 = 118.4 gives 118. The base font of 10, or 11
        // for large, scales the same way: 12.5 gives 12, 13.75 gives 13, and 8 stays 8.
        QTest::addRow("default") << QByteArray("{}") << QSize(612, 712) << 148 << 10;
        QTest::addRow("large") << QByteArray(R"({"font_size": "large"})") << QSize(612, 712) << 148 << 11;
        QTest::addRow("1.25") << QByteArray(R"({"zoom": 1.25})") << QSize(757, 882) << 185 << 12;
        QTest::addRow("1.25 large") << QByteArray(R"({"zoom": 1.25, "font_size": "large"})")
                                    << QSize(757, 882) << 185 << 13;
        QTest::addRow("0.8") << QByteArray(R"({"zoom": 0.8})") << QSize(496, 576) << 118 << 8;
    }

    void zoom_sets_sizes_and_font()
    {
        QFETCH(QByteArray, settings);
        // The settings text is placed into the saved data before the panel is built, so the zoom
        // applies from construction.
        PanelFixture f(PanelFixture::NotShown{}, "{\"settings\": " + settings + "}");
        QTEST(f.panel->size(), "window");
        QTEST(f.p->sidebar_frame()->width(), "sidebar");
        QTEST(QApplication::font().pointSize(), "font");
        QCOMPARE(QApplication::font().family(), QStringLiteral("Microsoft YaHei UI"));
        const QSize window = f.panel->size();
        // The container keeps its 16 px margin on every side at every zoom.
        QCOMPARE(f.p->container()->geometry(),
                 QRect(16, 16, window.width() - 32, window.height() - 32));
    }

    void summon_places_the_container_beside_the_pointer()
    {
        PanelFixture f(PanelFixture::NotShown{});
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // 40 px from the screen's left edge, halfway down, so the placement has to keep the
        // container on screen beside the pointer.
        const QPoint pointer(screen.left() + 40, screen.top() + screen.height() / 2);
        f.summon_at(pointer);
        const nimbrel::Point corner = nimbrel::summon_position(
            {pointer.x(), pointer.y()}, 580, 680,
            {screen.x(), screen.y(), screen.width(), screen.height()});
        QVERIFY(f.panel->isVisible());
        QCOMPARE(f.panel->pos(), QPoint(corner.x - 16, corner.y - 16));
        // Exactly one request to bring a window to the foreground, and it is for the panel's own
        // window.
        QCOMPARE(f.windows.foreground_requests.size(), size_t(1));
        QCOMPARE(f.windows.foreground_requests.front(), nimbrel::WindowId(f.panel->winId()));

        // Summoning again hides, and clears the docking.
        f.p->dock().dock_to(QStringLiteral("left"));
        f.panel->toggle_at_cursor();
        QVERIFY(!f.panel->isVisible());
        QVERIFY(!f.p->_docked());
    }

    void summon_selects_all_and_keeps_search_and_sort()
    {
        PanelFixture f(PanelFixture::NotShown{});
        f.p->active_cat() = QStringLiteral("写作");
        f.p->search_text() = QStringLiteral("mail");
        f.p->sort_by() = QStringLiteral("alpha");
        f.summon_at(QPoint(100, 100));
        // Summoning resets to no active category but keeps the search text and the sort. It also
        // leaves focus off the search field.
        QVERIFY(!f.p->active_cat());
        QCOMPARE(f.p->search_text(), QStringLiteral("mail"));
        QCOMPARE(f.p->sort_by(), QStringLiteral("alpha"));
        QVERIFY(!f.p->search_input()->hasFocus());
    }

    void summon_after_a_minimise_shows_the_panel()
    {
        PanelFixture f(PanelFixture::NotShown{});
        f.summon_at(QPoint(100, 100));
        f.p->_minimize_window();  // the fake system cannot, so Qt minimises
        QCOMPARE(f.windows.minimize_requests.size(), size_t(1));
        QVERIFY(f.panel->isMinimized());
        // Toggling a minimised panel restores it instead of hiding it.
        f.panel->toggle_at_cursor();
        QVERIFY(f.panel->isVisible());
        QVERIFY(!f.panel->isMinimized());
    }

    // A summon shows exactly what a whole rebuild at that moment would show, whatever happened
    // since the last one; when nothing did, it shows the cards built while the panel was away.
    void summon_shows_what_a_rebuild_would_show_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("settled");  // the hide's events and the preparation ran first
        QTest::addColumn<bool>("reuses");   // the summon shows the cards built while hidden
        QTest::addRow("nothing") << "nothing" << true << true;
        QTest::addRow("scrolled, selected, hovered; summoned at once") << "scrolled" << false << false;
        QTest::addRow("scrolled, selected, hovered; settled") << "scrolled" << true << true;
        QTest::addRow("another category chosen") << "category" << true << true;
        QTest::addRow("a use, then the summon") << "use" << true << true;
        QTest::addRow("a prompt added while hidden") << "added" << true << false;
        QTest::addRow("a setting saved while hidden") << "setting" << true << false;
        QTest::addRow("the sort changed while hidden") << "sort" << true << false;
    }

    void summon_shows_what_a_rebuild_would_show()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, settled);
        QFETCH(bool, reuses);
        std::vector<PanelFixture::Json> prompts;
        // The prompts enter through add_prompt with name, category and content: odd indices in A,
        // even ones in B.
        for (int i = 0; i < 60; ++i)
            prompts.push_back(PanelFixture::record("p" + std::to_string(i), "Prompt " + std::to_string(i),
                                                   i % 2 ? "A" : "B", i % 3, 1000.0 + i));
        PanelFixture f(PanelFixture::NotShown{});
        f.dm->categories = {"A", "B"};
        for (const auto& record : prompts)
            f.dm->add_prompt(record["name"], record["category"], record["content"]);
        // The first summon and settle build the cards that a later summon may reuse.
        f.summon_at(QPoint(200, 200));
        f.settle();

        if (meanwhile == "scrolled") {
            f.p->prompt_list()->move_selection(+1);
            QScrollBar* bar = f.p->prompt_area()->verticalScrollBar();
            bar->setValue(bar->maximum());
            PromptItem* card = cards_of(*f.p).last();
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(card, &enter);
            // Confirms the setup worked, so the comparison below covers selection, hover and
            // scroll all at once.
            QVERIFY(shown(f).hovered && shown(f).selected && shown(f).scroll > 0);
        } else if (meanwhile == "category") {
            f.p->_switch_cat(QStringLiteral("A"));
        }
        if (meanwhile == "use")
            f.p->_use_prompt(QString::fromStdString(f.dm->prompts[1]["id"].get<std::string>()));
        else
            f.panel->hide();
        if (settled) {
            f.settle();
            // Advancing summon_scheduler past PREPARE_SUMMON_MS runs the preparation done while
            // hidden before the changes below.
            f.summon_scheduler.advance_to(f.summon_scheduler.now + MainWindow::PREPARE_SUMMON_MS);
        }
        if (meanwhile == "added")
            f.dm->add_prompt("Newest", "A", "text");
        else if (meanwhile == "setting") {
            f.dm->settings["show_use_count"] = false;
            f.dm->save();
        } else if (meanwhile == "sort") {
            f.p->sort_by() = QStringLiteral("alpha");
        }
        // Kept by address: `reuses` says whether the summon still shows this very card object.
        const PromptItem* prepared = cards_of(*f.p).first();

        f.summon_at(QPoint(200, 200));
        QVERIFY(f.panel->isVisible());
        f.settle();
        QCOMPARE(cards_of(*f.p).first() == prepared, reuses);
        const Shown summoned = shown(f);
        // A whole rebuild at the same moment; the summoned Shown must equal what it shows.
        f.p->_build_ui();
        f.settle();
        QCOMPARE(summoned, shown(f));
        // After a summon no category is active, so the first row carries the mark.
        QVERIFY(summoned.rows.first().endsWith(" *"));  // "全部"
    }

    void show_at_cursor_never_hides()
    {
        PanelFixture f(PanelFixture::NotShown{});
        f.panel->show_at_cursor();
        QVERIFY(f.panel->isVisible());
        f.panel->show_at_cursor();
        QVERIFY(f.panel->isVisible());
        QCOMPARE(f.windows.foreground_requests.size(), size_t(2));
    }

    void deactivation_rule_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("stays");
        QTest::addRow("plain") << "plain" << false;
        QTest::addRow("ignore deactivate") << "ignore" << true;
        QTest::addRow("dialog of the panel shown") << "dialog" << true;
        QTest::addRow("dialog of a dialog shown") << "nested" << true;
        QTest::addRow("dialog of the panel hidden") << "hidden dialog" << false;
        QTest::addRow("docked") << "docked" << true;
    }

    void deactivation_rule()
    {
        QFETCH(QString, situation);
        QFETCH(bool, stays);
        PanelFixture f(PanelFixture::NotShown{});
        f.summon_at(QPoint(100, 100));
        std::unique_ptr<CardDialog> dialog;
        if (situation == QLatin1String("ignore"))
            f.p->_ignore_deactivate() = true;
        if (situation == QLatin1String("docked"))
            f.p->dock().dock_to(QStringLiteral("right"));
        if (situation.contains(QLatin1String("dialog"))) {
            // A child dialog of the panel. Only the "dialog" row shows it, so in "hidden dialog"
            // it exists but stays hidden.
            dialog = std::make_unique<CardDialog>(f.panel.get(), 400, QStringLiteral("添加分类"), 22);
            if (situation == QLatin1String("dialog"))
                dialog->show();
        }
        std::unique_ptr<CardDialog> settings;
        if (situation == QLatin1String("nested")) {
            // Nested: the shown dialog's parent is another dialog, which is itself a child of the
            // panel.
            settings = std::make_unique<CardDialog>(f.panel.get(), 620, QString(), 17);
            dialog = std::make_unique<CardDialog>(settings.get(), 440, QStringLiteral("添加 AI 网站"), 20);
            dialog->show();
        }
        deactivate(*f.panel);
        QCOMPARE(f.panel->isVisible(), stays);
        // The dialog is reset first: in the nested case `settings` is its Qt parent, and deleting
        // `settings` first would delete the dialog too, leaving its unique_ptr to delete it a
        // second time.
        dialog.reset();
        settings.reset();
    }

    void escape_hides_also_from_the_search_field()
    {
        PanelFixture f(PanelFixture::NotShown{});
        f.summon_at(QPoint(100, 100));
        QTest::keyClick(f.panel.get(), Qt::Key_Escape);
        QVERIFY(!f.panel->isVisible());
        // Esc keeps the program (and the docking) as it is: it only hides.
        f.p->dock().dock_to(QStringLiteral("top"));
        f.summon_at(QPoint(100, 100));
        // The field is shown and focused so that Escape reaches it first; the panel must still
        // hide.
        f.p->search_input()->show();
        f.p->search_input()->setFocus();
        QTest::keyClick(f.p->search_input(), Qt::Key_Escape);
        QVERIFY(!f.panel->isVisible());
    }

    void close_button_hides()
    {
        PanelFixture f(PanelFixture::NotShown{});
        f.summon_at(QPoint(100, 100));
        f.p->dock().dock_to(QStringLiteral("left"));
        f.p->close_btn()->click();
        QVERIFY(!f.panel->isVisible());
        // The close button hides the panel but keeps the left docking.
        QCOMPARE(f.p->_docked(), std::optional<QString>(QStringLiteral("left")));
    }

    void clear_empties_a_layout_and_deletes_its_widgets_later()
    {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        QPointer<QPushButton> button = new QPushButton(QStringLiteral("a"));
        layout->addWidget(button);
        layout->addStretch(1);
        layout->addSpacing(8);
        nimbrel::clear_layout(layout);
        // The stretch and the spacing are removed along with the button.
        QCOMPARE(layout->count(), 0);
        QVERIFY(button);  // not yet: it may be the sender of the current event
        QVERIFY(button->isHidden());
        // Only processing the deferred deletes destroys the button; after that the QPointer reads
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(button.isNull());
    }

    void icons_are_drawn_at_24_data()
    {
        QTest::addColumn<QString>("name");
        // Points in the 24 px design: `inked` must be drawn (alpha above 100), and `blank` fully
        // transparent.
        QTest::addColumn<QPoint>("inked");
        QTest::addColumn<QPoint>("blank");
        QTest::addRow("search") << "search" << QPoint(16, 16) << QPoint(21, 4);
        QTest::addRow("globe") << "globe" << QPoint(11, 12) << QPoint(1, 1);
        QTest::addRow("sort") << "sort" << QPoint(12, 6) << QPoint(12, 8);
        QTest::addRow("settings") << "settings" << QPoint(12, 12) << QPoint(1, 22);
        QTest::addRow("minimize") << "minimize" << QPoint(12, 12) << QPoint(12, 6);
        QTest::addRow("close") << "close" << QPoint(12, 12) << QPoint(12, 6);
    }

    void icons_are_drawn_at_24()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, inked);
        QFETCH(QPoint, blank);
        // Converted to ARGB32 so that pixel() gives alpha and colour in one known layout.
        const QImage image = MainWindow::_make_icon(name, 24).pixmap(24, 24).toImage().convertToFormat(
            QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(24, 24));
        QVERIFY(qAlpha(image.pixel(inked)) > 100);
        QCOMPARE(qAlpha(image.pixel(blank)), 0);
        // The default ink is text2 (give or take the rounding of partly covered pixels).
        const QColor ink(image.pixel(inked));
        QVERIFY2(std::abs(ink.red() - 0x6B) <= 4 && std::abs(ink.green() - 0x6B) <= 4 &&
                     std::abs(ink.blue() - 0x6B) <= 4,
                 qPrintable(ink.name()));
        // Drawn anew at twice the density, not enlarged: the same point of the design is inked,
        // and a line of 1.5 px is 3 px thick, not a blur of it.
        const QImage sharp = MainWindow::_make_icon(name, 24).pixmap(48, 48).toImage().convertToFormat(
            QImage::Format_ARGB32);
        QCOMPARE(sharp.size(), QSize(48, 48));
        // Doubled coordinates land on the same design point in the 48 px drawing.
        QVERIFY(qAlpha(sharp.pixel(inked * 2)) > 100);
        QCOMPARE(qAlpha(sharp.pixel(blank * 2)), 0);
    }

    void icons_hold_a_drawing_for_each_density()
    {
        // The icon must hold its own drawing at 24, 48 and 72 px, not a single one scaled.
        const QList<QSize> sizes = MainWindow::_make_icon(QStringLiteral("sort"), 24).availableSizes();
        for (const QSize& size : {QSize(24, 24), QSize(48, 48), QSize(72, 72)})
            QVERIFY2(sizes.contains(size), qPrintable(QStringLiteral("%1").arg(size.width())));
        // The sort icon's line at y = 6 is 1.5 px: at twice the density it covers two rows
        // whole. Its 24 px drawing enlarged would cover none whole (each of its two rows is
        // three quarters covered).
        const QImage image = MainWindow::_make_icon(QStringLiteral("sort"), 24).pixmap(48, 48).toImage();
        // Scans column 24, rows 6 to 17 of the 48 px image, counting nearly opaque pixels (alpha
        // at least 250). A drawing made at 48 px gives exactly two.
        int solid_rows = 0;
        for (int y = 6; y < 18; ++y)
            solid_rows += qAlpha(image.pixel(24, y)) >= 250 ? 1 : 0;
        QCOMPARE(solid_rows, 2);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
