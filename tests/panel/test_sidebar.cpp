/*
 * Tests the panel sidebar built by PanelFixture: a 全部 row followed by one CategoryItem per
 * category, each with a count, plus one active row and an animated highlight behind it. Whether a
 * row switches on hover or on click depends on cat_click_mode, which is read afresh at each event.
 * The mouse helpers send synthetic press, move and release events in a row's local coordinates,
 * worked out from global positions so that a drag that starts on one row can aim at another row's
 * height. Further tests cover drag reordering and its threshold, the context menu entries and
 * moves, and renaming, deleting and adding categories through dialogs answered by modal_driver.
 * They also check that long names are elided.
 */
#include <QtTest>

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/toast.h"
#include "dialogs/modal_driver.h"
#include "dialogs/category_dialog.h"
#include "panel/panel_fixture.h"

using Json = nlohmann::ordered_json;
using Names = std::vector<std::string>;

Q_DECLARE_METATYPE(Names)

namespace {

// Prompts: two in A, one in C, one whose category is in no row.
std::vector<Json> sample_prompts()
{
    // Each record is id, name and category; p4's category Gone is never passed to the fixture as a
    // row.
    return {PanelFixture::record("p1", "one", "A"), PanelFixture::record("p2", "two", "A"),
            PanelFixture::record("p3", "three", "C"), PanelFixture::record("p4", "four", "Gone")};
}

// Settings that override only cat_click_mode; true means rows switch on click instead of on hover.
Json click_mode(bool on)
{
    return {{"cat_click_mode", on}};
}

// Builds a QMouseEvent at local in row. A move reports NoButton as its own button but keeps the
// button in the held set, as during a drag, and a release has an empty held set. The global point
// is derived from local so that drag logic working in screen coordinates sees a consistent
// position.
void send_mouse(QWidget* row, QEvent::Type type, Qt::MouseButton button, QPoint local)
{
    const QPoint global = row->mapToGlobal(local);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(row, &event);
}

// Centre of the row in its own coordinates.
QPoint middle(QWidget* row)
{
    return QPoint(row->width() / 2, row->height() / 2);
}

// A local point of `row` at the global y of `global_y`.
QPoint at_global_y(QWidget* row, int global_y)
{
    // For a row whose top is at global y 300 and a target of 340, this gives local y 40; the
    // result may lie outside the row, which is how a drag reaches other rows.
    return QPoint(row->width() / 2, global_y - row->mapToGlobal(QPoint(0, 0)).y());
}

// Global y of the row's vertical centre, used to aim drops.
int global_middle(QWidget* row)
{
    return row->mapToGlobal(QPoint(0, row->height() / 2)).y();
}

// A synthetic Enter, enough to trigger hover switching without moving the cursor.
void enter(QWidget* row)
{
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(row, &event);
}

}  // namespace

class TestSidebar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rows_counts_and_highlight()
    {
        PanelFixture f({"A", "B", "C"}, sample_prompts());
        QCOMPARE(f.row_names(), (QStringList{"全部", "A", "B", "C"}));
        // "全部" counts the prompt of a category that no longer exists; no named row does.
        QCOMPARE(f.row_counts(), (QStringList{"4", "2", "0", "1"}));
        // The 全部 row has no cat_name, so it offers no category menu and keeps the default context
        // menu policy.
        QVERIFY(!f.p->_cat_items().first()->cat_name);
        QCOMPARE(f.p->_cat_items().first()->contextMenuPolicy(), Qt::DefaultContextMenu);
        QCOMPARE(f.row("B")->contextMenuPolicy(), Qt::CustomContextMenu);
        // With no active category, 全部 is active and the highlight covers exactly its geometry.
        QVERIFY(f.p->_cat_items().first()->is_active);
        QVERIFY(f.p->_highlight()->isVisible());
        QCOMPARE(f.p->_highlight()->geometry(), f.p->_cat_items().first()->geometry());
        QCOMPARE(f.row("A")->height(), 44);
    }

    void highlight_hidden_when_no_row_is_active()
    {
        PanelFixture f({"A", "B"});
        // The active category is set to a name with no row before the rebuild, so no row matches
        // and the highlight is hidden rather than left on a stale row.
        f.p->active_cat() = QStringLiteral("Vanished");
        f.p->_build_sidebar();
        f.settle();
        QVERIFY(!f.p->_highlight()->isVisible());
    }

    void entering_a_row_data()
    {
        QTest::addColumn<bool>("clicks");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("active");  // empty: "全部"
        QTest::addRow("hover mode switches") << false << "B" << "B";
        // In click mode, entering B leaves 全部 active.
        QTest::addRow("click mode does not") << true << "B" << "";
    }
    void entering_a_row()
    {
        QFETCH(bool, clicks);
        QFETCH(QString, entered);
        QFETCH(QString, active);
        PanelFixture f({"A", "B", "C"}, sample_prompts(), click_mode(clicks));
        enter(f.row(entered));
        // value_or maps no active category, which means 全部, to the empty string used in the data.
        QCOMPARE(f.p->active_cat().value_or(QString()), active);
        if (!active.isEmpty()) {
            QVERIFY(f.row(entered)->is_active);
            QVERIFY(!f.p->_cat_items().first()->is_active);
            // The highlight slides from "全部" to the row.
            QCOMPARE(f.p->_highlight_anim()->state(), QAbstractAnimation::Running);
            // The slide targets the entered row's geometry over 150 ms with an OutCubic curve.
            QCOMPARE(f.p->_highlight_anim()->endValue().toRect(), f.row(entered)->geometry());
            QCOMPARE(f.p->_highlight_anim()->duration(), 150);
            QCOMPARE(f.p->_highlight_anim()->easingCurve().type(), QEasingCurve::OutCubic);
        }
    }

    void entering_the_active_row_changes_nothing()
    {
        PanelFixture f({"A", "B"}, sample_prompts());
        enter(f.row("A"));
        // Stopping the slide lets the second Enter prove that no new animation starts.
        f.p->_highlight_anim()->stop();
        QPointer<QWidget> listed;
        // First layout entry that is a widget; other layout items give null and are skipped.
        for (int i = 0; i < f.p->prompt_inner()->count() && !listed; ++i)
            listed = f.p->prompt_inner()->itemAt(i)->widget();
        QVERIFY(listed);
        enter(f.row("A"));
        QCOMPARE(f.p->_highlight_anim()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(f.p->active_cat(), std::optional<QString>(QStringLiteral("A")));
        QVERIFY(listed && f.p->prompt_inner()->indexOf(listed) >= 0);  // the list was not rebuilt
        enter(f.row("B"));
        QVERIFY(!listed || f.p->prompt_inner()->indexOf(listed) < 0);  // switching does rebuild it
    }

    void the_mode_is_read_at_every_event()
    {
        // Starts in click mode; the setting is then changed in place without any rebuild, and the
        // next Enter already behaves as hover mode.
        PanelFixture f({"A", "B"}, {}, click_mode(true));
        enter(f.row("A"));
        QVERIFY(!f.p->active_cat());
        f.dm->settings["cat_click_mode"] = false;
        enter(f.row("A"));
        QCOMPARE(f.p->active_cat(), std::optional<QString>(QStringLiteral("A")));
    }

    void press_and_release_data()
    {
        QTest::addColumn<bool>("clicks");
        QTest::addColumn<QString>("start_active");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("active");
        // A press moving up to 8 px either way still counts as a click; 9 px makes it a drag, and
        // releasing a drag never switches.
        QTest::addRow("click on a row") << true << "" << "B" << 0 << int(Qt::LeftButton) << "B";
        QTest::addRow("click moving 8 px") << true << "" << "B" << 8 << int(Qt::LeftButton) << "B";
        QTest::addRow("click moving 8 px up") << true << "" << "B" << -8 << int(Qt::LeftButton) << "B";
        // Clicking 全部 while C is active clears the active category.
        QTest::addRow("click on all") << true << "C" << "全部" << 0 << int(Qt::LeftButton) << "";
        // Only the left button switches.
        QTest::addRow("right click") << true << "" << "B" << 0 << int(Qt::RightButton) << "";
        // In hover mode a left click does not switch, so C stays active.
        QTest::addRow("click in hover mode") << false << "C" << "B" << 0 << int(Qt::LeftButton) << "C";
        QTest::addRow("release 9 px away") << true << "" << "B" << 9 << int(Qt::LeftButton) << "";
    }
    void press_and_release()
    {
        QFETCH(bool, clicks);
        QFETCH(QString, start_active);
        QFETCH(QString, row);
        QFETCH(int, dy);
        QFETCH(int, button);
        QFETCH(QString, active);
        PanelFixture f({"A", "B", "C"}, {}, click_mode(clicks));
        // Sets the starting row directly rather than through mouse events.
        if (!start_active.isEmpty())
            f.p->_switch_cat(start_active);
        CategoryItem* item = f.row(row);
        const auto mouse_button = Qt::MouseButton(button);
        send_mouse(item, QEvent::MouseButtonPress, mouse_button, middle(item));
        send_mouse(item, QEvent::MouseMove, mouse_button, middle(item) + QPoint(0, dy));
        send_mouse(item, QEvent::MouseButtonRelease, mouse_button, middle(item) + QPoint(0, dy));
        QCOMPARE(f.p->active_cat().value_or(QString()), active);
        // However the sequence ended, no dragged category is left recorded after the release.
        QVERIFY(!f.p->_drag_cat_name());
    }

    void a_press_on_all_records_nothing()
    {
        PanelFixture f({"A"});
        CategoryItem* all = f.p->_cat_items().first();
        send_mouse(all, QEvent::MouseButtonPress, Qt::LeftButton, middle(all));
        // A press on 全部 never records a drag source, since that row cannot be moved.
        QVERIFY(!f.p->_drag_cat_name());
    }

    void sideways_movement_is_no_drag()
    {
        PanelFixture f({"A", "B", "C"}, {}, click_mode(true));
        CategoryItem* b = f.row("B");
        // The pointer moves 390 px sideways but only 8 px down, so it stays under the drag
        // threshold: only vertical distance counts, and the release acts as a click that switches
        // to B.
        send_mouse(b, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 22));
        send_mouse(b, QEvent::MouseMove, Qt::LeftButton, QPoint(400, 30));
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        send_mouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(400, 30));
        QCOMPARE(f.dm->categories, (Names{"A", "B", "C"}));
        QCOMPARE(f.p->active_cat(), std::optional<QString>(QStringLiteral("B")));
    }

    void the_dragged_row_shows_the_closed_hand_until_release()
    {
        PanelFixture f({"A", "B", "C"});
        CategoryItem* b = f.row("B");
        send_mouse(b, QEvent::MouseButtonPress, Qt::LeftButton, middle(b));
        // At 8 px the cursor keeps the pointing hand and at 9 px it becomes the closed hand.
        // Moving back to the start keeps the closed hand until the release. Dropping where the
        // drag began leaves the order unchanged.
        send_mouse(b, QEvent::MouseMove, Qt::LeftButton, middle(b) + QPoint(0, 8));
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        send_mouse(b, QEvent::MouseMove, Qt::LeftButton, middle(b) + QPoint(0, 9));
        QCOMPARE(b->cursor().shape(), Qt::ClosedHandCursor);
        send_mouse(b, QEvent::MouseMove, Qt::LeftButton, middle(b));
        QCOMPARE(b->cursor().shape(), Qt::ClosedHandCursor);
        send_mouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, middle(b));
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(f.dm->categories, (Names{"A", "B", "C"}));
    }

    void dragging_reorders_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("above");  // drop just above this row's middle; empty: below all
        QTest::addColumn<Names>("expected");
        // A dropped just above D's middle lands right before D.
        QTest::addRow("A between C and D") << "A" << "D" << Names{"B", "C", "A", "D"};
        QTest::addRow("D between A and B") << "D" << "B" << Names{"A", "D", "B", "C"};
        // Dropping above 全部's middle puts C first, since 全部 itself is not a category and stays on
        // top.
        QTest::addRow("C onto all") << "C" << "全部" << Names{"C", "A", "B", "D"};
        // 30 px below D's middle counts as below every row.
        QTest::addRow("B below the last") << "B" << "" << Names{"A", "C", "D", "B"};
    }
    void dragging_reorders()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, above);
        QFETCH(Names, expected);
        PanelFixture f({"A", "B", "C", "D"}, sample_prompts(), click_mode(true));
        CategoryItem* row = f.row(dragged);
        const int drop_y = above.isEmpty() ? global_middle(f.row("D")) + 30 : global_middle(f.row(above)) - 1;
        send_mouse(row, QEvent::MouseButtonPress, Qt::LeftButton, middle(row));
        // A single move jumps straight from the row's middle to the drop height, far past the
        // threshold, so one move event both starts and aims the drag.
        send_mouse(row, QEvent::MouseMove, Qt::LeftButton, at_global_y(row, drop_y));
        send_mouse(row, QEvent::MouseButtonRelease, Qt::LeftButton, at_global_y(row, drop_y));
        QCOMPARE(f.dm->categories, expected);
        // The new order is saved to disk as well as held in memory.
        QCOMPARE(f.on_disk()["categories"].get<Names>(), expected);
        // A drop does not switch, even in click mode; "全部" stays first.
        QVERIFY(!f.p->active_cat());
        // Lets the rebuild after the drop finish before the rows are read.
        f.settle();
        QCOMPARE(f.row_names().first(), QStringLiteral("全部"));
        QCOMPARE(f.row_names().mid(1).size(), 4);
        QCOMPARE(f.row_names().at(1).toStdString(), expected.front());
    }

    void context_menu_entries_data()
    {
        QTest::addColumn<Names>("categories");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("entries");
        const Names abcd = {"A", "B", "C", "D"};
        // The first row lacks 上移 and the last lacks 下移, and "-" separates the moves from rename
        // and delete; a lone category offers only 重命名.
        QTest::addRow("first") << abcd << "A" << QStringList{"下移", "-", "重命名", "删除分类"};
        QTest::addRow("middle") << abcd << "B" << QStringList{"上移", "下移", "-", "重命名", "删除分类"};
        QTest::addRow("last") << abcd << "D" << QStringList{"上移", "-", "重命名", "删除分类"};
        QTest::addRow("single") << Names{"A"} << "A" << QStringList{"重命名"};
    }
    void context_menu_entries()
    {
        QFETCH(Names, categories);
        QFETCH(QString, name);
        QFETCH(QStringList, entries);
        PanelFixture f(categories);
        QStringList seen;
        // No entry is picked, and the entries shown are collected into seen; the unchanged
        // categories confirm that nothing was chosen.
        modal_driver::answer_menu(QString(), &seen);
        f.p->_cat_ctx(name, QPoint(5, 5));
        QCOMPARE(seen, entries);
        QCOMPARE(f.dm->categories, categories);
    }

    void context_menu_of_a_vanished_category_does_nothing()
    {
        PanelFixture f({"A", "B"});
        QStringList seen{"untouched"};
        f.p->_cat_ctx(QStringLiteral("Z"), QPoint());
        // No popup opens for a name that has no row.
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(seen, QStringList{"untouched"});
    }

    void move_by_menu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<Names>("expected");
        // The expected orders show that the default fixture holds A, B, C and D.
        QTest::addRow("up") << "C" << "上移" << Names{"A", "C", "B", "D"};
        QTest::addRow("down") << "A" << "下移" << Names{"B", "A", "C", "D"};
    }
    void move_by_menu()
    {
        QFETCH(QString, name);
        QFETCH(QString, entry);
        QFETCH(Names, expected);
        PanelFixture f;
        modal_driver::answer_menu(entry);
        f.p->_cat_ctx(name, QPoint(5, 5));
        QCOMPARE(f.dm->categories, expected);
        QCOMPARE(f.on_disk()["categories"].get<Names>(), expected);
        f.settle();
        // After the rebuild, the first named row reflects the moved order.
        QCOMPARE(f.row_names().at(1).toStdString(), expected.front());
    }

    void rename_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<Names>("categories");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("active");
        const Names before = {"A", "B", "C"};
        // Answers are trimmed, and the active category follows a successful rename. A blank,
        // unchanged or taken name changes nothing, and only a taken name raises the 分类名已存在 toast.
        QTest::addRow("new name with spaces") << "  新名  " << true << Names{"新名", "B", "C"} << "" << "新名";
        QTest::addRow("same name with spaces") << "  A " << true << before << "" << "A";
        QTest::addRow("blank") << "   " << true << before << "" << "A";
        QTest::addRow("taken") << "B" << true << before << "分类名已存在" << "A";
        QTest::addRow("cancelled") << "X" << false << before << "" << "A";
    }
    void rename()
    {
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        QFETCH(Names, categories);
        QFETCH(QString, toast);
        QFETCH(QString, active);
        PanelFixture f({"A", "B", "C"}, sample_prompts());
        f.p->_switch_cat(QStringLiteral("A"));
        // Snapshot for a byte-for-byte comparison when the rename changes nothing.
        const QByteArray file_before = f.on_disk().dump().c_str();
        bool ignoring = false;
        modal_driver::when_shown<QInputDialog>([&](QInputDialog* dialog) {
            ignoring = f.p->_ignore_deactivate();
            QCOMPARE(dialog->windowTitle(), QStringLiteral("重命名分类"));
            QCOMPARE(dialog->labelText(), QStringLiteral("新名称："));
            // The input dialog is prefilled with the current name.
            QCOMPARE(dialog->textValue(), QStringLiteral("A"));
            dialog->setTextValue(answer);
            accepted ? dialog->accept() : dialog->reject();
        });
        f.p->_rename_category(QStringLiteral("A"));
        QVERIFY(ignoring);
        QVERIFY(!f.p->_ignore_deactivate());
        QCOMPARE(f.dm->categories, categories);
        QCOMPARE(f.p->active_cat().value_or(QString()), active);
        // A toast exists exactly when one is expected, and then the newest one carries that text.
        QCOMPARE(Toast::_active_toasts.isEmpty(), toast.isEmpty());
        if (!toast.isEmpty())
            QCOMPARE(Toast::_active_toasts.last()->label->text(), toast);
        // Toasts are closed before any rebuild checks so they do not linger into later assertions.
        close_toasts();
        // A still being first means no rename took place, so the file must not have been rewritten
        // at all.
        if (categories.front() == "A") {
            QCOMPARE(QByteArray(f.on_disk().dump().c_str()), file_before);
            return;
        }
        // The prompts follow, the file is rewritten and the whole panel rebuilt.
        const Json disk = f.on_disk();
        QCOMPARE(disk["categories"].get<Names>(), categories);
        // p1 and p2 were in A and are the first two saved prompts, so both must carry the new
        // name.
        QCOMPARE(disk["prompts"][0]["category"].get<std::string>(), categories.front());
        QCOMPARE(disk["prompts"][1]["category"].get<std::string>(), categories.front());
        f.settle();
        QVERIFY(f.row(active)->is_active);
        // The renamed row keeps A's two prompts.
        QCOMPARE(f.row(active)->count_label->text(), QStringLiteral("2"));
    }

    void deleting_a_category_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("active_after");
        QTest::addColumn<QStringList>("counts");
        // A deleted category's prompts go to the first remaining category. Deleting A hands p1 and
        // p2 to B, giving B, C, D counts of 2, 1, 0. Deleting C adds p3 to A, giving A, B, D
        // counts of 3, 0, 0. 全部 counts all 4 either way.
        QTest::addRow("the active first category") << "A" << "A" << "" << QStringList{"4", "2", "1", "0"};
        QTest::addRow("the active middle category") << "C" << "C" << "" << QStringList{"4", "3", "0", "0"};
        QTest::addRow("another category") << "B" << "C" << "B" << QStringList{"4", "3", "0", "0"};
    }
    void deleting_a_category()
    {
        QFETCH(QString, active);
        QFETCH(QString, deleted);
        QFETCH(QString, active_after);
        QFETCH(QStringList, counts);
        PanelFixture f({"A", "B", "C", "D"}, sample_prompts());
        f.p->_switch_cat(active);
        modal_driver::answer_menu(QStringLiteral("删除分类"));
        f.p->_cat_ctx(deleted, QPoint(5, 5));
        // Deleting the active category falls back to 全部, while deleting another one keeps the
        // current row active.
        QCOMPARE(f.p->active_cat().value_or(QString()), active_after);
        QVERIFY(!f.row(deleted));
        QCOMPARE(f.row_counts(), counts);
        // Four categories minus the deleted one are saved.
        QCOMPARE(f.on_disk()["categories"].size(), std::size_t(3));
        f.settle();
        const QString highlighted = active_after.isEmpty() ? QStringLiteral("全部") : active_after;
        QVERIFY(f.row(highlighted)->is_active);
        // After the rebuild the highlight sits on the row that is now active.
        QCOMPARE(f.p->_highlight()->geometry(), f.row(highlighted)->geometry());
    }

    void add_category_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Names>("categories");
        // A typed name is trimmed before it is added, while an existing name adds nothing.
        QTest::addRow("new name with spaces") << "  新的 " << Names{"A", "B", "新的"};
        QTest::addRow("existing name") << "B" << Names{"A", "B"};
    }
    void add_category()
    {
        QFETCH(QString, typed);
        QFETCH(Names, categories);
        PanelFixture f({"A", "B"});
        bool ignoring = false;
        bool blank_kept_open = false;
        modal_driver::when_shown<CategoryDialog>([&](CategoryDialog* dialog) {
            ignoring = f.p->_ignore_deactivate();
            QCOMPARE(dialog->title_label()->text(), QStringLiteral("添加分类"));
            QCOMPARE(dialog->width(), 400);
            QCOMPARE(dialog->field->placeholderText(), QStringLiteral("输入分类名称"));
            // A blank name submitted with Return keeps the dialog open and sets no result_name.
            dialog->field->setText(QStringLiteral("   "));
            QTest::keyClick(dialog->field, Qt::Key_Return);
            blank_kept_open = dialog->isVisible() && !dialog->result_name;
            dialog->field->setText(typed);
            QTest::keyClick(dialog->field, Qt::Key_Return);
        });
        // QPointer turns null if the rebuild deletes the old row, so the check below stays valid
        // either way.
        QPointer<CategoryItem> old_row = f.row("A");
        f.p->_add_category();
        QVERIFY(ignoring);
        QVERIFY(blank_kept_open);
        QVERIFY(!f.p->_ignore_deactivate());
        QCOMPARE(f.dm->categories, categories);
        QVERIFY(!old_row || !f.p->_cat_items().contains(old_row));  // rebuilt
        // One row per category plus the 全部 row.
        QCOMPARE(f.row_names().size(), int(categories.size()) + 1);
    }

    void add_category_cancelled()
    {
        PanelFixture f({"A"});
        modal_driver::when_shown<CategoryDialog>([](CategoryDialog* dialog) {
            dialog->field->setText(QStringLiteral("X"));
            // Clicking 取消 discards the typed X.
            const auto buttons = dialog->findChildren<QPushButton*>();
            for (QPushButton* button : buttons) {
                if (button->text() == QStringLiteral("取消"))
                    button->click();
            }
        });
        f.p->_add_category();
        QCOMPARE(f.dm->categories, Names{"A"});
        // The deactivate flag is cleared on cancel as well.
        QVERIFY(!f.p->_ignore_deactivate());
    }

    void long_names_are_elided_with_the_full_name_as_tooltip()
    {
        const std::string long_name = "一个非常非常非常非常长的分类名称";
        PanelFixture f({long_name});
        CategoryItem* row = f.p->_cat_items().at(1);
        // The label shows an elided text rather than the full name, and the tooltip holds the full
        // name.
        QVERIFY(row->label->text() != QString::fromStdString(long_name));
        QCOMPARE(row->label->toolTip(), QString::fromStdString(long_name));
        QVERIFY(row->count_label->isVisible());
        // The count label stays visible and ends inside the row despite the long name.
        QVERIFY(row->count_label->geometry().right() < row->width());
    }
};

QTEST_MAIN(TestSidebar)
#include "test_sidebar.moc"
