/*
 * Tests PromptDialog, the add-or-edit form for one prompt, against a DataManager that reads a JSON
 * file in a temporary directory. Store writes that file with three categories and no prompts, and
 * each test builds a dialog from it, either empty or from record(). The dialog's result is read
 * from result_data as JSON, through a button click or a direct _finish call. Choosing the
 * new-category command opens a modal QInputDialog inside the selection call, so
 * answer_new_category must arm modal_driver before choose_new_category runs. The tag tests also
 * cover tags_from_line and tag_line, which convert between the tags line and a tag list.
 */
#include <QtTest>

#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "dialogs/modal_driver.h"
#include "dialogs/prompt_dialog.h"
#include "dialogs/tag_line.h"
#include "library/data_manager.h"

using Json = nlohmann::ordered_json;
using Names = std::vector<std::string>;

// The declaration lets a std::vector<std::string> be a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(Names)

namespace {

// dir is declared before dm, so the temporary directory exists when the constructor writes into
// it, and it is removed only after the DataManager is destroyed.
struct Store {
    Store()
    {
        // The file holds three categories in a fixed order; the tests rely on that order when they
        // expect the first one as the fallback.
        const Json file = {{"categories", {"编程", "写作", "生活"}}, {"prompts", Json::array()},
                           {"settings", Json::object()}};
        QFile out(path());
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray::fromStdString(file.dump(2)));
        out.close();
        // The DataManager loads the file written just above, so every test starts from the same
        // three categories.
        dm = std::make_unique<DataManager>(path().toStdString());
    }
    QString path() const { return dir.filePath(QStringLiteral("data.json")); }
    // Reads the file again instead of asking dm, so a test can tell whether a change was written
    // to disk and not just made in memory.
    Names categories_on_disk() const
    {
        QFile in(path());
        in.open(QIODevice::ReadOnly);
        return Json::parse(in.readAll().toStdString())["categories"].get<Names>();
    }
    QTemporaryDir dir;
    std::unique_ptr<DataManager> dm;
};

// Builds a complete stored prompt with the given category and the tags "a" and "b"; the tests use
// it for edit mode.
Json record(const std::string& category)
{
    return {{"id", "abc123def456"}, {"name", "周报"},   {"category", category}, {"content", "写一份周报"},
            {"tags", {"a", "b"}},   {"use_count", 5}, {"created_at", 1700000000.5}};
}

// Returns the first push button whose text matches exactly, or nullptr. Callers that click the
// result rely on such a button existing.
QPushButton* button(QDialog& dialog, const QString& text)
{
    const auto buttons = dialog.findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QStringList box_entries(const QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

// Answers the next "新增分类" question with `answer`, or cancels it when `accept` is false.
void answer_new_category(const QString& answer, bool accept = true)
{
    // If one of these QCOMPAREs fails, it returns from the lambda before accept or reject. The
    // input dialog then stays open until modal_driver closes it after about 1000 ticks of 5 ms.
    modal_driver::when_shown<QInputDialog>([answer, accept](QInputDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("新增分类"));
        QCOMPARE(dialog->labelText(), QStringLiteral("分类名称:"));
        QCOMPARE(dialog->textValue(), QString());
        dialog->setTextValue(answer);
        accept ? dialog->accept() : dialog->reject();
    });
}

// Sets dialog.ci to its last index, where layout_by_mode expects the command entry. Selecting it
// opens the question that answer_new_category has to answer.
void choose_new_category(PromptDialog& dialog)
{
    dialog.ci->setCurrentIndex(dialog.ci->count() - 1);
}

}  // namespace

class TestPromptDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Add mode has an empty name and no delete button. Edit mode shows the record's name and has a
    // delete button.
    void layout_by_mode_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("has_delete");
        QTest::addRow("add") << false << "添加提示词" << "" << false;
        QTest::addRow("edit") << true << "编辑提示词" << "周报" << true;
    }
    void layout_by_mode()
    {
        QFETCH(bool, editing);
        QFETCH(QString, title);
        QFETCH(QString, name);
        QFETCH(bool, has_delete);
        Store s;
        PromptDialog dialog(*s.dm, editing ? std::optional<Json>(record("写作")) : std::nullopt);
        QCOMPARE(dialog.title_label()->text(), title);
        QCOMPARE(dialog.width(), 520);
        QCOMPARE(dialog.ni->text(), name);
        QCOMPARE(dialog.ni->placeholderText(), QStringLiteral("给提示词起个名字"));
        QCOMPARE(dialog.cti->placeholderText(), QStringLiteral("在这里输入提示词内容…"));
        QVERIFY(dialog.cti->minimumHeight() >= 140);
        // The box lists the stored categories in file order, followed by the command entry.
        QCOMPARE(box_entries(dialog.ci), (QStringList{"编程", "写作", "生活", "+ 新增分类…"}));
        // The record's tags a and b are shown joined by a single space.
        QCOMPARE(dialog.ti->text(), editing ? QStringLiteral("a b") : QString());
        QCOMPARE(dialog.ti->placeholderText(), QStringLiteral("用空格或逗号分隔，最多 3 个"));
        const auto labels = dialog.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* l) { return l->text() == QStringLiteral("标签"); }));
        QVERIFY(!dialog.ci->isEditable());
        QCOMPARE(button(dialog, QStringLiteral("删除")) != nullptr, has_delete);
        // No button is a default one: Enter never saves or deletes.
        const auto buttons = dialog.findChildren<QPushButton*>();
        for (QPushButton* b : buttons) {
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
        }
    }

    // The rows encode one rule for the initial category. The prompt's own category is used if it
    // still exists, then the given default if it exists, then the first stored category. The
    // command entry never counts as a category, so passing it as the default also gives the first.
    void preselection_data()
    {
        QTest::addColumn<QString>("own");  // empty: adding
        QTest::addColumn<QString>("default_cat");
        QTest::addColumn<QString>("selected");
        QTest::addRow("adding under all") << "" << "" << "编程";
        QTest::addRow("adding in a category") << "" << "生活" << "生活";
        QTest::addRow("adding with a vanished default") << "" << "旧的" << "编程";
        QTest::addRow("editing") << "写作" << "" << "写作";
        QTest::addRow("editing beats the default") << "写作" << "生活" << "写作";
        QTest::addRow("editing a prompt of a vanished category") << "旧的" << "" << "编程";
        // The prompt's category is gone, so the existing default "生活" is chosen instead of the
        // first category.
        QTest::addRow("editing a vanished one with a default") << "旧的" << "生活" << "生活";
        QTest::addRow("the command entry is no category") << "" << "+ 新增分类…" << "编程";
    }
    void preselection()
    {
        QFETCH(QString, own);
        QFETCH(QString, default_cat);
        QFETCH(QString, selected);
        Store s;
        const auto prompt = own.isEmpty() ? std::nullopt : std::optional<Json>(record(own.toStdString()));
        const auto def = default_cat.isEmpty() ? std::nullopt : std::optional<QString>(default_cat);
        PromptDialog dialog(*s.dm, prompt, def);
        QCOMPARE(dialog.ci->currentText(), selected);
        QVERIFY(!QApplication::activeModalWidget());  // preselecting asked nothing
    }

    // The answer is trimmed before use. A cancel or a blank answer falls back to the first stored
    // category, not to the one the dialog started on. An existing name is selected without being
    // added again. A new name is appended and selected.
    void new_category_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<Names>("categories");
        const Names before = {"编程", "写作", "生活"};
        QTest::addRow("cancelled") << "新的" << false << "编程" << before;
        QTest::addRow("blank") << "   " << true << "编程" << before;
        QTest::addRow("existing with spaces") << " 生活  " << true << "生活" << before;
        QTest::addRow("new with spaces") << "  读书 " << true << "读书" << Names{"编程", "写作", "生活", "读书"};
    }
    void new_category()
    {
        QFETCH(QString, answer);
        QFETCH(bool, accept);
        QFETCH(QString, selected);
        QFETCH(Names, categories);
        Store s;
        // Start from another category, so that "the first" is visibly a choice.
        PromptDialog dialog(*s.dm, std::nullopt, QStringLiteral("写作"));
        // The driver is armed first, because the question runs as a modal loop inside
        // choose_new_category and the test would block without an answer waiting for it.
        answer_new_category(answer, accept);
        choose_new_category(dialog);
        QCOMPARE(dialog.ci->currentText(), selected);
        QCOMPARE(s.dm->categories, categories);
        QCOMPARE(box_entries(dialog.ci).last(), PromptDialog::NEW_CATEGORY_ENTRY);
        // The box always holds the categories plus exactly one command entry, which stays last
        // after an addition.
        QCOMPARE(box_entries(dialog.ci).size(), int(categories.size()) + 1);
        // Only the row that adds a category checks the file, which must hold the new list right
        // away.
        if (categories.size() > 3)
            QCOMPARE(s.categories_on_disk(), categories);  // written at once
        // _finish("save") builds the result without a click, so the category the result reports
        // can be compared with the selection.
        dialog._finish(QStringLiteral("save"));
        QCOMPARE((*dialog.result_data)["category"].get<std::string>(), selected.toStdString());
    }

    // A category added through the question is kept on disk even when the editor itself is then
    // cancelled; the rejected dialog has no result_data.
    void a_new_category_stays_when_the_editor_is_cancelled()
    {
        Store s;
        PromptDialog dialog(*s.dm);
        answer_new_category(QStringLiteral("读书"));
        choose_new_category(dialog);
        button(dialog, QStringLiteral("取消"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.result_data);
        QCOMPARE(s.categories_on_disk().back(), std::string("读书"));
    }

    // expected is compact JSON whose keys come in the order action, name, category, content, tags.
    // Json is ordered_json, so the comparison also checks that order. Name and content are trimmed
    // at both ends, while the newline inside the content is kept. Adding saves under the first
    // category and editing keeps the record's category. Typed tags keep at most three, so "b, c d
    // e" gives b, c and d.
    void result_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("tags");  // typed into the tags line; "-": left as it is
        QTest::addColumn<QByteArray>("expected");
        QTest::addRow("add and save")
            << false << "保存" << "  周报 " << "\n 内容\n第二行 \n" << "-"
            << QByteArray(R"({"action":"save","name":"周报","category":"编程","content":"内容\n第二行","tags":[]})");
        QTest::addRow("add with tags")
            << false << "保存" << "周报" << "内容" << " 工作，周报 "
            << QByteArray(R"({"action":"save","name":"周报","category":"编程","content":"内容","tags":["工作","周报"]})");
        QTest::addRow("save with blanks")
            << false << "保存" << "  " << "  " << "-"
            << QByteArray(R"({"action":"save","name":"","category":"编程","content":"","tags":[]})");
        QTest::addRow("edit keeps the tags")
            << true << "保存" << "新名" << "新内容" << "-"
            << QByteArray(R"({"action":"save","name":"新名","category":"写作","content":"新内容","tags":["a","b"]})");
        QTest::addRow("edit changes the tags")
            << true << "保存" << "新名" << "新内容" << "b, c d e"
            << QByteArray(R"({"action":"save","name":"新名","category":"写作","content":"新内容","tags":["b","c","d"]})");
        QTest::addRow("edit clears the tags")
            << true << "保存" << "新名" << "新内容" << "  "
            << QByteArray(R"({"action":"save","name":"新名","category":"写作","content":"新内容","tags":[]})");
        QTest::addRow("delete")
            << true << "删除" << "周报" << "写一份周报" << "-"
            << QByteArray(R"({"action":"delete","name":"周报","category":"写作","content":"写一份周报","tags":["a","b"]})");
    }
    void result()
    {
        QFETCH(bool, editing);
        QFETCH(QString, pressed);
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(QString, tags);
        QFETCH(QByteArray, expected);
        Store s;
        PromptDialog dialog(*s.dm, editing ? std::optional<Json>(record("写作")) : std::nullopt);
        dialog.ni->setText(name);
        dialog.cti->setPlainText(content);
        // The "-" marker leaves the tags line as the dialog filled it, which is empty when adding
        // and "a b" when editing.
        if (tags != QLatin1String("-"))
            dialog.ti->setText(tags);
        button(dialog, pressed)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.result_data);
        // dump() with no indent gives the compact form that expected is written in.
        QCOMPARE(QByteArray::fromStdString(dialog.result_data->dump()), expected);
    }

    // Tags that an import or the data file brought (a space or a comma inside, more than the
    // editor would make) come back unchanged when the tags line is left alone.
    void untouched_tags_come_back_as_they_were()
    {
        // The stored tags include a space, a comma inside a tag and a number. The line shows only
        // the three strings. Saving with the line untouched returns those three strings exactly,
        // without splitting them again.
        Store s;
        Json prompt = record("写作");
        prompt["tags"] = {"code review", "a,b", 7, "x"};
        PromptDialog dialog(*s.dm, prompt);
        QCOMPARE(dialog.ti->text(), QStringLiteral("code review a,b x"));
        button(dialog, QStringLiteral("保存"))->click();
        QCOMPARE(QByteArray::fromStdString((*dialog.result_data)["tags"].dump()),
                 QByteArray(R"(["code review","a,b","x"])"));
    }

    // The separators are spaces, tabs, the ideographic space, ASCII and full-width commas, and the
    // enumeration comma, and empty pieces are dropped. Only the first three distinct tags are
    // kept, in order: "a a b a c d" gives a, b and c. Case is significant, so "AI" and "ai" are
    // two tags.
    void tags_from_line_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("tags");
        QTest::addRow("empty") << "" << QStringList{};
        QTest::addRow("blanks and commas only") << " ,， 、\t" << QStringList{};
        QTest::addRow("spaces") << "写作 周报" << QStringList{"写作", "周报"};
        QTest::addRow("commas") << "a,b，c" << QStringList{"a", "b", "c"};
        QTest::addRow("enumeration comma") << "翻译、润色" << QStringList{"翻译", "润色"};
        QTest::addRow("mixed, with blanks around") << "  a , b,,  c " << QStringList{"a", "b", "c"};
        QTest::addRow("ideographic space") << "甲\u3000乙" << QStringList{"甲", "乙"};
        QTest::addRow("the first three") << "a b c d e" << QStringList{"a", "b", "c"};
        QTest::addRow("a repeat counts once") << "a a b a c d" << QStringList{"a", "b", "c"};
        QTest::addRow("case is kept") << "AI ai" << QStringList{"AI", "ai"};
    }
    void tags_from_line()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, tags);
        QCOMPARE(nimbrel::tags_from_line(line), tags);
        // What the editor shows reads back as the same tags.
        QCOMPARE(nimbrel::tags_from_line(nimbrel::tag_line(tags)), tags);
    }

    // Return in the name field only moves focus to the next field, and Return on the dialog does
    // not accept it. Escape closes the dialog with no result.
    void enter_in_the_name_field_moves_on()
    {
        Store s;
        PromptDialog dialog(*s.dm, record("写作"));
        dialog.show();
        // The dialog is made the active window so that setFocus and the key clicks reach it.
        QApplication::setActiveWindow(&dialog);
        dialog.ni->setFocus();
        QTest::keyClick(dialog.ni, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.result_data);
        QVERIFY(dialog.ci->hasFocus());
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.result_data);
    }

    // With no stored categories the box holds only the command entry. Saving then reports an empty
    // category, never the command's text.
    void an_empty_category_list_never_returns_the_command()
    {
        Store s;
        s.dm->categories.clear();
        PromptDialog dialog(*s.dm);
        QCOMPARE(box_entries(dialog.ci), QStringList{PromptDialog::NEW_CATEGORY_ENTRY});
        dialog._finish(QStringLiteral("save"));
        QCOMPARE((*dialog.result_data)["category"].get<std::string>(), std::string());
    }
};

// QTEST_MAIN supplies the QApplication that the dialogs, the input dialog and the driver's timer
// need.
QTEST_MAIN(TestPromptDialog)
#include "test_prompt_dialog.moc"
