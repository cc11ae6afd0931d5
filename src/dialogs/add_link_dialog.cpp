/*
 * A card dialog with name and address fields; the add button and Return in either field both call
 * _do_save, which fills result_link and accepts.
 */
#include "dialogs/add_link_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AddLinkDialog::AddLinkDialog(QWidget* parent)
    : CardDialog(parent, 440, QStringLiteral("添加 AI 网站"), 20)
{
    _name = new QLineEdit(card());
    _name->setPlaceholderText(QStringLiteral("名称（如 ChatGPT）"));
    content_layout()->addWidget(_name);
    _url = new QLineEdit(card());
    _url->setPlaceholderText(QStringLiteral("链接（如 https://chatgpt.com）"));
    content_layout()->addWidget(_url);

    auto* cancel = make_secondary_button(QStringLiteral("取消"), card());
    auto* add = make_primary_button(QStringLiteral("添加"), card());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] { _do_save(); });
    add_button_row({cancel, add});
    // Return in either field adds, as the button does.
    for (QLineEdit* field : {_name, _url})
        connect(field, &QLineEdit::returnPressed, this, [this] { _do_save(); });
    _name->setFocus();
}

void AddLinkDialog::_do_save()
{
    const QString name = _name->text().trimmed();
    QString url = _url->text().trimmed();
    // Either field blank after trimming returns without accepting, so the dialog stays open and
    // result_link stays empty.
    if (name.isEmpty() || url.isEmpty())
        return;
    if (!url.startsWith(QLatin1String("http")))
        url.prepend(QLatin1String("https://"));
    result_link = nimbrel::LinkRecord{name.toStdString(), url.toStdString()};
    accept();
}
