/*
 * Asks for a category name in one field; the save button and Return both run _save.
 */
#include "dialogs/category_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CategoryDialog::CategoryDialog(QWidget* parent)
    : CardDialog(parent, 400, QStringLiteral("添加分类"), 22)
{
    field = new QLineEdit(card());
    field->setPlaceholderText(QStringLiteral("输入分类名称"));
    connect(field, &QLineEdit::returnPressed, this, [this] { _save(); });
    content_layout()->addWidget(field);

    auto* cancel = make_secondary_button(QStringLiteral("取消"), card());
    auto* save = make_primary_button(QStringLiteral("保存"), card());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
    add_button_row({cancel, save});
    field->setFocus();
}

void CategoryDialog::_save()
{
    // Surrounding white space is trimmed first, so a field of only spaces counts as blank and
    // keeps the dialog open with result_name unset.
    const QString name = field->text().trimmed();
    if (name.isEmpty())
        return;
    result_name = name;
    accept();
}
