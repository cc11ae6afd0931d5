/*
 * Exercises the panel's commands through PanelProbe on a PanelFixture: the search field expanding,
 * trimming and collapsing after a delay, sorting, the prompt context menu, and adding and editing
 * prompts through PromptDialog with tags. It also covers the case where writing the data file
 * fails. Each dialog or menu is answered by a modal_driver callback that is registered before the
 * command that opens it. Results are checked both on disk through on_disk and in the sidebar's
 * counts after the rebuild. The three sample prompts give known categories, use counts and
 * creation times that the checks rely on.
 */
#include <QtTest>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <functional>
#include <QLabel>
#include <algorithm>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "dialogs/modal_driver.h"
#include "dialogs/category_dialog.h"
#include "dialogs/prompt_dialog.h"
#include "panel/panel_fixture.h"

using Json = nlohmann::ordered_json;
using Step = std::function<void(PanelFixture&)>;
using Command = std::function<void(PanelFixture&)>;
using Check = std::function<bool(PanelFixture&)>;
// Command is the same type as Step, so this single registration also covers the Command column.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Check)

namespace {

std::vector<Json> sample_prompts()
{
    // p1 and p2 sit in A and p3 in B, so the sidebar counts start as 3 for "全部", 2 for A and 1 for
    // B; p1's use count 7 and creation time are checked after an edit.
    return {PanelFixture::record("p1", "Alpha", "A", 7, 1700000000.25),
            PanelFixture::record("p2", "Beta", "A", 1, 1600000000.5),
            PanelFixture::record("p3", "Gamma", "B", 0, 1500000000.0)};
}

void focus_out(QWidget* field)
{
    // Delivered synchronously and without moving real focus, so the field reacts at once whatever
    // widget actually holds focus.
    QFocusEvent event(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(field, &event);
}

void fire(QTimer* timer)
{
    // Stopping first keeps the timer from firing again later; invoking timeout then runs its
    // connected slots immediately.
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
}

// Answers the next prompt editor: fills the fields that are given and presses `button`.
void answer_editor(const QString& button, const std::optional<QString>& name = std::nullopt,
                   const std::optional<QString>& content = std::nullopt, bool* ignoring = nullptr,
                   PanelProbe* panel = nullptr, QString* preselected = nullptr)
{
    // Captures by value, so the pointers must stay valid until the dialog shows; panel is
    // dereferenced only when ignoring is given, so the two must be passed together.
    modal_driver::when_shown<PromptDialog>([=](PromptDialog* dialog) {
        if (ignoring)
            *ignoring = panel->_ignore_deactivate();
        if (preselected)
            *preselected = dialog->ci->currentText();
        if (name)
            dialog->ni->setText(*name);
        if (content)
            dialog->cti->setPlainText(*content);
        const auto buttons = dialog->findChildren<QPushButton*>();
        // Clicks every button whose text equals `button`.
        for (QPushButton* b : buttons) {
            if (b->text() == button)
                b->click();
        }
    });
}

// The ids in the order they are stored on disk.
std::vector<std::string> ids(const Json& disk)
{
    std::vector<std::string> out;
    for (const auto& p : disk["prompts"])
        out.push_back(p["id"].get<std::string>());
    return out;
}

}  // namespace

class TestCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void search_text_is_stripped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("search");
        QTest::addRow("spaces around") << "  alp  " << "alp";
        QTest::addRow("only spaces") << "   " << "";
        QTest::addRow("inner spaces kept") << " a b " << "a b";
    }
    void search_text_is_stripped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, search);
        PanelFixture f({"A", "B"}, sample_prompts());
        f.p->_expand_search();
        QVERIFY(f.p->search_input()->isVisible());
        QVERIFY(!f.p->_search_btn()->isVisible());
        QVERIFY(f.p->search_input()->hasFocus());
        QTest::keyClicks(f.p->search_input(), typed);
        // search_text holds the trimmed input, so "  alp  " becomes "alp" while " a b " keeps its
        // inner space.
        QCOMPARE(f.p->search_text(), search);
    }

    void collapse_after_focus_out_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refocus");
        QTest::addColumn<bool>("timer_started");
        QTest::addColumn<bool>("collapsed");
        QTest::addRow("blank") << "" << false << true << true;
        QTest::addRow("only spaces") << "   " << false << true << true;
        QTest::addRow("refocused within 150 ms") << "" << true << true << false;
        QTest::addRow("holding text") << "alp" << false << false << false;
    }
    void collapse_after_focus_out()
    {
        QFETCH(QString, text);
        QFETCH(bool, refocus);
        QFETCH(bool, timer_started);
        QFETCH(bool, collapsed);
        PanelFixture f({"A", "B"}, sample_prompts());
        f.p->_expand_search();
        f.p->search_input()->setText(text);
        // Focus goes to the panel first so that the field has really lost focus when the timer
        // fires; the refocus row gives it back before firing.
        f.panel->setFocus();  // another widget of the panel takes the focus
        focus_out(f.p->search_input());
        QTimer* timer = f.p->_collapse_timer();
        // The timer starts only when the trimmed text is empty; the timer may not exist at all,
        // hence the null check.
        QCOMPARE(timer && timer->isActive(), timer_started);
        if (!timer_started) {
            QCOMPARE(f.p->search_text(), text.trimmed());
            QVERIFY(f.p->search_input()->isVisible());
            return;
        }
        QCOMPARE(timer->interval(), 150);
        QVERIFY(timer->isSingleShot());
        if (refocus)
            f.p->search_input()->setFocus();
        // Fired by hand instead of waiting the 150 ms, so the test does not depend on timing.
        fire(timer);
        QCOMPARE(f.p->search_input()->isHidden(), collapsed);
        QCOMPARE(f.p->_search_btn()->isHidden(), !collapsed);
        if (collapsed) {
            QCOMPARE(f.p->search_text(), QString());
            // Collapsing clears search_text but leaves the field's own text untouched.
            QCOMPARE(f.p->search_input()->text(), text);  // left as it was
        }
    }

    void a_search_without_match_says_so()
    {
        PanelFixture f({"A", "B"}, sample_prompts());
        f.p->_expand_search();
        QTest::keyClicks(f.p->search_input(), QStringLiteral("zzz"));
        const auto labels = f.p->prompt_widget()->findChildren<QLabel*>();
        const bool said = std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text() == QStringLiteral("未找到匹配");
        });
        QVERIFY(said);
        // The data layer agrees that "zzz" matches nothing.
        QVERIFY(f.dm->get_prompts(std::nullopt, "zzz").empty());
    }

    void sort_sets_the_order()
    {
        PanelFixture f({"A"});
        f.p->_set_sort(QStringLiteral("alpha"));
        QCOMPARE(f.p->sort_by(), QStringLiteral("alpha"));
        f.p->_set_sort(QStringLiteral("frequency"));
        QCOMPARE(f.p->sort_by(), QStringLiteral("frequency"));
    }

    void context_menu_offers_edit_and_delete()
    {
        PanelFixture f({"A", "B"}, sample_prompts());
        QStringList seen;
        // With an empty answer the entries are recorded and nothing is chosen, as the unchanged
        // count of three prompts confirms.
        modal_driver::answer_menu(QString(), &seen);
        f.p->_ctx_menu(QStringLiteral("p2"), QPoint(3, 3));
        QCOMPARE(seen, (QStringList{"编辑", "删除"}));
        QCOMPARE(f.dm->prompts.size(), std::size_t(3));
    }

    void context_menu_delete_updates_counts()
    {
        PanelFixture f({"A", "B"}, sample_prompts());
        QCOMPARE(f.row_counts(), (QStringList{"3", "2", "1"}));
        modal_driver::answer_menu(QStringLiteral("删除"));
        f.p->_ctx_menu(QStringLiteral("p1"), QPoint(3, 3));
        // Deleting p1 from A lowers "全部" from 3 to 2 and A from 2 to 1, while B keeps 1.
        QCOMPARE(f.row_counts(), (QStringList{"2", "1", "1"}));
        QCOMPARE(ids(f.on_disk()), (std::vector<std::string>{"p2", "p3"}));
    }

    void commands_on_a_vanished_prompt_do_nothing()
    {
        PanelFixture f({"A"}, sample_prompts());
        // Unknown ids open neither a menu nor a dialog, so the flag is never set.
        f.p->_ctx_menu(QStringLiteral("nope"), QPoint());
        f.p->_edit_prompt_by_id(QStringLiteral("nope"));
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!f.p->_ignore_deactivate());
    }

    void add_data()
    {
        QTest::addColumn<QString>("active");  // empty: "全部"
        QTest::addColumn<QString>("category");
        QTest::addRow("while all is active") << "" << "A";
        QTest::addRow("while B is active") << "B" << "B";
    }
    void add()
    {
        QFETCH(QString, active);
        QFETCH(QString, category);
        PanelFixture f({"A", "B"}, sample_prompts());
        if (!active.isEmpty())
            f.p->_switch_cat(active);
        bool ignoring = false;
        QString preselected;
        // Name and content are padded with spaces, and the checks below expect them stored
        // trimmed.
        answer_editor(QStringLiteral("保存"), QStringLiteral(" 新提示 "), QStringLiteral("内容 "), &ignoring,
                      f.p.get(), &preselected);
        f.p->_add_prompt_in_cat();
        QVERIFY(ignoring);
        QVERIFY(!f.p->_ignore_deactivate());
        // The editor's category box preselects the active category, or A, the first category, when
        // "全部" is active.
        QCOMPARE(preselected, category);
        // The new prompt is stored first in the on-disk list.
        const Json first = f.on_disk()["prompts"][0];
        QCOMPARE(first["name"].get<std::string>(), std::string("新提示"));
        QCOMPARE(first["content"].get<std::string>(), std::string("内容"));
        QCOMPARE(first["category"].get<std::string>(), category.toStdString());
        QCOMPARE(first["use_count"].get<int>(), 0);
        QVERIFY(first["tags"].empty());
        // Rebuilt: the sidebar counts the new prompt, and it comes first under "newest".
        QCOMPARE(f.row_counts().first(), QStringLiteral("4"));
        const auto listed = f.dm->get_prompts(std::nullopt, std::string(), "newest");
        QCOMPARE((*listed.front())["name"].get<std::string>(), std::string("新提示"));
    }

    void add_stores_nothing_without_name_or_content_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::addRow("blank name") << "保存" << "  " << "内容";
        QTest::addRow("blank content") << "保存" << "名字" << " \n ";
        QTest::addRow("cancelled") << "取消" << "名字" << "内容";
    }
    void add_stores_nothing_without_name_or_content()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        QFETCH(QString, content);
        PanelFixture f({"A"}, sample_prompts());
        const std::string before = f.on_disk().dump();
        // A QPointer turns null if the row is deleted, so finding it alive and still listed proves
        // nothing was rebuilt.
        QPointer<CategoryItem> old_row = f.p->_cat_items().first();
        answer_editor(button, name, content);
        f.p->_add_prompt_in_cat();
        QCOMPARE(f.on_disk().dump(), before);
        QCOMPARE(f.dm->prompts.size(), std::size_t(3));
        QVERIFY(old_row && f.p->_cat_items().contains(old_row));  // nothing rebuilt
        QVERIFY(!f.p->_ignore_deactivate());
    }

    void edit_keeps_use_count_and_creation_time()
    {
        PanelFixture f({"A", "B"}, sample_prompts());
        answer_editor(QStringLiteral("保存"), QStringLiteral("Alpha 2"), QStringLiteral("新的内容"));
        f.p->_edit_prompt_by_id(QStringLiteral("p1"));
        const Json p1 = f.on_disk()["prompts"][0];
        QCOMPARE(p1["id"].get<std::string>(), std::string("p1"));
        QCOMPARE(p1["name"].get<std::string>(), std::string("Alpha 2"));
        QCOMPARE(p1["content"].get<std::string>(), std::string("新的内容"));
        QCOMPARE(p1["use_count"].get<int>(), 7);
        QCOMPARE(p1["created_at"].get<double>(), 1700000000.25);
        QCOMPARE(p1["tags"], Json({"t1"}));  // the editor's tags line was left as it was
        QVERIFY(!f.p->_ignore_deactivate());
    }

    // Tags typed into the editor are stored, at most three, and the search finds the prompt by
    // them; on an edit they replace the prompt's own.
    void tags_from_the_editor_are_stored_and_searched_data()
    {
        QTest::addColumn<QString>("edited");  // empty: a new prompt
        QTest::addRow("a new prompt") << "";
        QTest::addRow("an edit") << "p2";
    }
    void tags_from_the_editor_are_stored_and_searched()
    {
        QFETCH(QString, edited);
        PanelFixture f({"A", "B"}, sample_prompts());
        modal_driver::when_shown<PromptDialog>([](PromptDialog* dialog) {
            dialog->ni->setText(QStringLiteral("周报"));
            dialog->cti->setPlainText(QStringLiteral("本周完成"));
            // The tags line mixes a full-width comma and a space as separators and holds four
            // tags; only the first three are kept.
            dialog->ti->setText(QStringLiteral("工作，汇报 每周 多余"));
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("保存"))
                    b->click();
        });
        if (edited.isEmpty())
            f.p->_add_prompt_in_cat();
        else
            f.p->_edit_prompt_by_id(edited);
        const Json disk = f.on_disk();
        const auto stored = std::find_if(disk["prompts"].begin(), disk["prompts"].end(),
                                         [](const Json& p) { return p["name"] == "周报"; });
        QVERIFY(stored != disk["prompts"].end());
        QCOMPARE((*stored)["tags"], Json({"工作", "汇报", "每周"}));
        if (!edited.isEmpty())
            QCOMPARE((*stored)["id"].get<std::string>(), edited.toStdString());
        // A search for a tag finds the prompt, and only that one.
        const auto found = f.dm->get_prompts(std::nullopt, std::string("汇报"), "newest");
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE((*found.front())["name"].get<std::string>(), std::string("周报"));
    }

    void edit_moves_a_prompt_of_a_vanished_category_to_the_first()
    {
        // "Gone" is not among the categories, so saving the untouched editor moves the prompt into
        // A.
        PanelFixture f({"A", "B"}, {PanelFixture::record("p9", "Old", "Gone")});
        answer_editor(QStringLiteral("保存"));
        f.p->_edit_prompt_by_id(QStringLiteral("p9"));
        QCOMPARE(f.on_disk()["prompts"][0]["category"].get<std::string>(), std::string("A"));
    }

    void edit_with_blank_name_stores_nothing_but_rebuilds()
    {
        PanelFixture f({"A", "B"}, sample_prompts());
        const std::string before = f.on_disk().dump();
        QPointer<CategoryItem> old_row = f.p->_cat_items().first();
        // An empty name means nothing is stored, yet the sidebar is still rebuilt, so the old row
        // is either deleted or no longer listed.
        answer_editor(QStringLiteral("保存"), QString());
        f.p->_edit_prompt_by_id(QStringLiteral("p2"));
        QCOMPARE(f.on_disk().dump(), before);
        QVERIFY(!old_row || !f.p->_cat_items().contains(old_row));
    }

    void edit_delete_and_context_edit()
    {
        PanelFixture f({"A", "B"}, sample_prompts());
        // "编辑" in the context menu opens the editor; "删除" there deletes at once.
        modal_driver::answer_menu(QStringLiteral("编辑"));
        answer_editor(QStringLiteral("删除"));
        f.p->_ctx_menu(QStringLiteral("p3"), QPoint(1, 1));
        QCOMPARE(ids(f.on_disk()), (std::vector<std::string>{"p1", "p2"}));
        QCOMPARE(f.row_counts(), (QStringList{"2", "2", "0"}));
    }

    // Every command that opens a dialog and then writes: when the write fails, the failure goes
    // on to the crash capture, the change stays in memory, and the panel may hide again.
    void a_failed_save_clears_ignore_deactivate_data()
    {
        QTest::addColumn<Step>("answer");
        QTest::addColumn<Command>("command");
        QTest::addColumn<Check>("kept_in_memory");
        QTest::addRow("add prompt")
            << Step([](PanelFixture&) { answer_editor(QStringLiteral("保存"), QStringLiteral("x"), QStringLiteral("y")); })
            << Command([](PanelFixture& f) { f.p->_add_prompt_in_cat(); })
            << Check([](PanelFixture& f) { return f.dm->prompts.size() == 4; });
        QTest::addRow("delete in the editor")
            << Step([](PanelFixture&) { answer_editor(QStringLiteral("删除")); })
            << Command([](PanelFixture& f) { f.p->_edit_prompt_by_id(QStringLiteral("p1")); })
            << Check([](PanelFixture& f) { return f.dm->prompts.size() == 2; });
        QTest::addRow("add category")
            << Step([](PanelFixture&) {
                   modal_driver::when_shown<CategoryDialog>([](CategoryDialog* dialog) {
                       dialog->field->setText(QStringLiteral("B"));
                       // _save is called directly on the category dialog instead of clicking a
                       // button.
                       dialog->_save();
                   });
               })
            << Command([](PanelFixture& f) { f.p->_add_category(); })
            << Check([](PanelFixture& f) { return f.dm->categories == std::vector<std::string>{"A", "B"}; });
        QTest::addRow("rename category")
            << Step([](PanelFixture&) {
                   modal_driver::when_shown<QInputDialog>([](QInputDialog* dialog) {
                       dialog->setTextValue(QStringLiteral("Z"));
                       dialog->accept();
                   });
               })
            << Command([](PanelFixture& f) { f.p->_rename_category(QStringLiteral("A")); })
            << Check([](PanelFixture& f) { return f.dm->categories == std::vector<std::string>{"Z"}; });
        QTest::addRow("import")
            << Step([](PanelFixture& f) {
                   // The backup is written into the fixture's folder before the data file is
                   // replaced by a directory.
                   const QString backup = f.dir.filePath(QStringLiteral("in.md"));
                   QFile file(backup);
                   file.open(QIODevice::WriteOnly);
                   file.write("# A\n\n## One\n\n1\n");
                   modal_driver::when_shown<QFileDialog>([backup](QFileDialog* dialog) {
                       dialog->selectFile(backup);
                       static_cast<QDialog*>(dialog)->accept();
                   });
               })
            << Command([](PanelFixture& f) { f.p->_import(); })
            << Check([](PanelFixture& f) { return f.dm->prompts.size() == 4; });
    }

    void a_failed_save_clears_ignore_deactivate()
    {
        QFETCH(Step, answer);
        QFETCH(Command, command);
        QFETCH(Check, kept_in_memory);
        PanelFixture f({"A"}, sample_prompts());
        answer(f);
        // A directory where the data file should be makes every write fail.
        QVERIFY(QFile::remove(f.path()));
        QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("data.json")));
        // The answer was registered first, so the dialog still completes and the exception comes
        // from the write; any std::exception is accepted.
        QVERIFY_EXCEPTION_THROWN(command(f), std::exception);
        QVERIFY(!f.p->_ignore_deactivate());
        // The change must already be applied in memory: four prompts after an add or import, two
        // after a delete, or the new category list.
        QVERIFY(kept_in_memory(f));
    }

    void the_panel_stays_while_a_dialog_is_open()
    {
        PanelFixture f({"A"}, sample_prompts());
        bool still_visible = false;
        modal_driver::when_shown<PromptDialog>([&](PromptDialog* dialog) {
            // Simulates the dialog taking activation from the panel: the dialog becomes active and
            // the panel receives ActivationChange while the dialog is still open.
            QEvent change(QEvent::ActivationChange);
            QApplication::setActiveWindow(dialog);
            QApplication::sendEvent(f.panel.get(), &change);
            still_visible = f.panel->isVisible();
            dialog->reject();
        });
        f.p->_add_prompt_in_cat();
        // The panel did not hide, because its ignore-deactivate flag was set while the editor was
        // open.
        QVERIFY(still_visible);
    }
};

QTEST_MAIN(TestCommands)
#include "test_commands.moc"
