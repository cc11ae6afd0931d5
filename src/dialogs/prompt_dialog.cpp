/*
 * Edits or creates one prompt in a card dialog with name, category, content and tags fields. It
 * reads the existing prompt from its JSON record and the category list from the DataManager. The
 * category box lists every category and then a command entry; picking that entry asks for a new
 * name, stores it through the DataManager and reselects it. Save or delete gathers the fields into
 * a JSON object in result_data with an "action" member, then accepts.
 */
#include "dialogs/prompt_dialog.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dialogs/tag_line.h"
#include "ui/chevron_combo_box.h"
#include "base/qt_text.h"
#include "ui/style.h"
#include "library/data_manager.h"
#include "library/prompt_record.h"

using namespace nimbrel;

const QString PromptDialog::NEW_CATEGORY_ENTRY = QStringLiteral("+ 新增分类…");

namespace {

QString string_member(const nlohmann::ordered_json& record, const char* key)
{
    // Read through PromptRecord and converted with to_qstring, so a leading U+FEFF in the stored
    // text survives into the field.
    const std::string_view text = PromptRecord(record).text(key);
    return nimbrel::to_qstring(text);
}

// The prompt's tags that are strings, in order.
QStringList own_tags(const nlohmann::ordered_json& record)
{
    QStringList tags;
    for (const std::string_view tag : PromptRecord(record).tags())
        tags << nimbrel::to_qstring(tag);
    return tags;
}

QPushButton* make_delete_button(QWidget* parent)
{
    // The primary button's size, cursor and no-default behaviour (Enter must never delete),
    // in red.
    auto* button = CardDialog::make_primary_button(QStringLiteral("删除"), parent);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { padding: 8px 22px; border-radius: 8px;"
        " font-size: 15px; font-weight: 500; color: white; background: #E53935; border: none; }"
        "QPushButton:hover { background: #C62828; }"));
    return button;
}

}  // namespace

PromptDialog::PromptDialog(DataManager& store, const std::optional<Json>& record,
                           const std::optional<QString>& default_cat, QWidget* parent)
    : CardDialog(parent, 520, record ? QStringLiteral("编辑提示词") : QStringLiteral("添加提示词"), 22,
                 -0.02),
      dm(store),
      prompt(record),
      _default_cat(default_cat)
{
    const QString label_style =
        QStringLiteral("font-size: 15px; font-weight: 600; color: %1; background: transparent;")
            .arg(palette::text);
    QVBoxLayout* layout = content_layout();

    layout->addWidget(_lbl(QStringLiteral("名称"), label_style));
    ni = new QLineEdit(card());
    ni->setPlaceholderText(QStringLiteral("给提示词起个名字"));
    if (prompt)
        ni->setText(string_member(*prompt, "name"));
    layout->addWidget(ni);

    layout->addWidget(_lbl(QStringLiteral("分类"), label_style));
    ci = new ChevronComboBox(card());
    layout->addWidget(ci);

    layout->addWidget(_lbl(QStringLiteral("提示词内容"), label_style));
    cti = new QPlainTextEdit(card());
    cti->setMinimumHeight(140);
    cti->setPlaceholderText(QStringLiteral("在这里输入提示词内容…"));
    if (prompt)
        cti->setPlainText(string_member(*prompt, "content"));
    layout->addWidget(cti);

    // Below the content, so that Tab still goes from the category box to the content.
    layout->addWidget(_lbl(QStringLiteral("标签"), label_style));
    ti = new QLineEdit(card());
    ti->setPlaceholderText(QStringLiteral("用空格或逗号分隔，最多 3 个"));
    // _tags_shown keeps the line as first shown, so that _finish can tell whether the user changed
    // it.
    if (prompt)
        _tags_shown = tag_line(own_tags(*prompt));
    ti->setText(_tags_shown);
    layout->addWidget(ti);

    QList<QPushButton*> buttons;
    // Only an existing prompt gets the delete button; it ends the dialog as save does, with action
    // "delete".
    if (prompt) {
        auto* del = make_delete_button(card());
        connect(del, &QPushButton::clicked, this, [this] { _finish(QStringLiteral("delete")); });
        buttons << del;
    }
    auto* cancel = make_secondary_button(QStringLiteral("取消"), card());
    auto* save = make_primary_button(QStringLiteral("保存"), card());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] { _finish(QStringLiteral("save")); });
    add_button_row(buttons << cancel << save);

    // Enter in the name field presses no button; it moves on to the category box.
    connect(ni, &QLineEdit::returnPressed, this, [this] { ci->setFocus(Qt::TabFocusReason); });

    _pop_cats();
    const QString own = prompt ? string_member(*prompt, "category") : QString();
    const int own_index = prompt ? ci->findText(own, Qt::MatchExactly) : -1;
    // Choice order: the prompt's own category, then the default, then the first entry. E.g. with
    // categories A, B, C (count 4, last 3), an own category of "B" selects 1; one no longer listed
    // gives -1 and falls through.
    const int default_index = _default_cat ? ci->findText(*_default_cat, Qt::MatchExactly) : -1;
    const int last = ci->count() - 1;  // the command entry
    // The < last checks keep a name equal to the command entry's text from selecting that entry.
    if (own_index >= 0 && own_index < last)
        ci->setCurrentIndex(own_index);
    else if (default_index >= 0 && default_index < last)
        ci->setCurrentIndex(default_index);
    else
        ci->setCurrentIndex(0);
    // Connected only after the initial selection, so setting that selection cannot open the
    // new-category prompt.
    connect(ci, &QComboBox::currentTextChanged, this, [this](const QString& text) { _on_cat(text); });
    ni->setFocus();
}

QLabel* PromptDialog::_lbl(const QString& text, const QString& style)
{
    return make_label(text, style, card());
}

void PromptDialog::_pop_cats()
{
    // Signals are blocked so that clearing and refilling never emits currentTextChanged and reruns
    // _on_cat; the command entry always goes last.
    const QSignalBlocker blocker(ci);
    ci->clear();
    for (const std::string& name : dm.categories)
        ci->addItem(nimbrel::to_qstring(name));
    ci->addItem(NEW_CATEGORY_ENTRY);
}

void PromptDialog::_select_category(const QString& name)
{
    // Refills first so that a category just added appears; a missing name, or one found only in
    // the command entry's slot, selects index 0 instead.
    _pop_cats();
    const QSignalBlocker blocker(ci);
    const int index = ci->findText(name, Qt::MatchExactly);
    ci->setCurrentIndex(index >= 0 && index < ci->count() - 1 ? index : 0);
}

void PromptDialog::_on_cat(const QString& text)
{
    // Acts only when the last entry, the command entry, is chosen; for a category sharing its text
    // the index test fails.
    if (ci->currentIndex() != ci->count() - 1 || text != NEW_CATEGORY_ENTRY)
        return;
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("新增分类"), QStringLiteral("分类名称:"),
                                               QLineEdit::Normal, QString(), &ok)
                             .trimmed();
    if (!ok || name.isEmpty()) {
        // Cancelled or blank input moves the box back to its first entry instead of leaving it on
        // the command.
        _select_category(QString());
        return;
    }
    try {
        dm.add_category(name.toStdString());
    } catch (...) {
        // The name is in the list in memory even when writing it failed; keep the box on it.
        _select_category(name);
        // The exception goes on after the box is set, so the caller still sees the failure.
        throw;
    }
    _select_category(name);
}

void PromptDialog::_finish(const QString& action)
{
    // With an empty category list the box holds only the command entry, which is no category.
    const bool on_category = ci->currentIndex() >= 0 && ci->currentIndex() < ci->count() - 1;
    // E.g. saving yields {"action":"save","name":…,"category":…,"content":…,"tags":[…]}, with name
    // and content trimmed and category empty when no real category is chosen.
    Json result = Json::object();
    result["action"] = action.toStdString();
    result["name"] = ni->text().trimmed().toStdString();
    result["category"] = on_category ? ci->currentText().toStdString() : std::string();
    result["content"] = cti->toPlainText().trimmed().toStdString();
    // An untouched line gives the prompt's tags back as they are, also those that hold a space
    // or a comma (an import can bring such tags).
    const QStringList tags = prompt && ti->text() == _tags_shown ? own_tags(*prompt)
                                                                 : tags_from_line(ti->text());
    result["tags"] = Json::array();
    for (const QString& tag : tags)
        result["tags"].push_back(tag.toStdString());
    result_data = std::move(result);
    accept();
}
