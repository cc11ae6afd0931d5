/*
 * Builds the restore list, with one row per backup copy in the order given and the first row
 * selected. With no copies it shows only a note and a close button. Choosing a row, by the button
 * or by activating the row, opens a second confirmation card. Only when that card is accepted is
 * the copy's path stored in chosen_path and the dialog accepted. A caller that reads chosen_path
 * after a rejected dialog therefore finds it unchanged.
 */
#include "dialogs/restore_dialog.h"

#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/style.h"

using namespace nimbrel;

namespace {

QString note_style()
{
    return QStringLiteral("font-size: 13px; color: %1;").arg(palette::text2);
}

QString list_style()
{
    return QStringLiteral(
               "QListWidget { border: 1px solid %1; border-radius: 8px; background: %2;"
               " outline: none; padding: 4px; font-size: 14px; color: %3; }"
               "QListWidget::item { padding: 8px 10px; border-radius: 6px; }"
               "QListWidget::item:hover { background: %4; }"
               "QListWidget::item:selected { background: %5; color: #FFFFFF; }")
               .arg(palette::border, palette::bg, palette::text, palette::card_hover,
                    palette::sidebar_active)
           + scroll_bar_style();
}

}  // namespace

RestoreDialog::RestoreDialog(const std::vector<BackupCopy>& copies, QWidget* parent)
    : CardDialog(parent, 460, QStringLiteral("恢复备份"), 22), _copies(copies)
{
    QVBoxLayout* layout = content_layout();
    // With no copies the list and the restore button are never created and stay null, so list()
    // and restore_button() return null here; the early return keeps the later connects from
    // touching them.
    if (_copies.empty()) {
        layout->addWidget(make_label(QStringLiteral("还没有备份：每天第一次保存、导入和删除分类之前，"
                                                    "Nimbrel 会自动保存一份。"),
                                     note_style(), card()));
        auto* close = make_primary_button(QStringLiteral("关闭"), card());
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        add_button_row({close});
        return;
    }
    QLabel* note = make_label(QStringLiteral("选择一份备份替换当前的提示词库。当前的库会先另存为一份备份，"
                                             "所以恢复也可以撤销。"),
                              note_style(), card());
    note->setWordWrap(true);
    layout->addWidget(note);
    _list = new QListWidget(card());
    _list->setStyleSheet(list_style());
    _list->setFixedHeight(260);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const BackupCopy& copy : _copies)
        _list->addItem(row_text(copy));
    layout->addWidget(_list);

    auto* cancel = make_secondary_button(QStringLiteral("取消"), card());
    _restore = make_primary_button(QStringLiteral("恢复"), card());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_restore, &QPushButton::clicked, this, [this] { _confirm(); });
    // This is connected before the first row is set, so setCurrentRow(0) below fires it and the
    // button starts enabled; a list left with no current row (row -1) disables it.
    connect(_list, &QListWidget::currentRowChanged, this, [this](int row) { _restore->setEnabled(row >= 0); });
    connect(_list, &QListWidget::itemActivated, this, [this] { _confirm(); });
    add_button_row({cancel, _restore});
    // The newest copy is chosen to begin with: the arrow keys and Enter do the rest.
    _list->setCurrentRow(0);
    _list->setFocus();
}

QString RestoreDialog::row_text(const BackupCopy& copy)
{
    // The copy's time is in seconds and may be fractional. It is rounded to whole milliseconds, so
    // 1.5 becomes 1500, and shown in local time, which is QDateTime's default.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(std::llround(copy.time * 1000));
    return QStringLiteral("%1  ·  %2 条提示词")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
        .arg(copy.prompt_count);
}

void RestoreDialog::_confirm()
{
    const int row = _list->currentRow();
    // Ignores a click or activation when there is no current row, or when the row is past the end
    // of the stored copies.
    if (row < 0 || row >= static_cast<int>(_copies.size()))
        return;
    // The confirmation is a modal card on the stack. exec blocks until it closes, and anything but
    // its accept leaves this dialog open with chosen_path unchanged.
    CardDialog confirm(this, 420, QStringLiteral("替换当前的提示词库？"), 20);
    QLabel* text = make_label(QStringLiteral("当前的提示词库将换成 %1 的备份。当前的库会先另存为一份备份。")
                                  .arg(row_text(_copies[static_cast<std::size_t>(row)])),
                              note_style(), confirm.card());
    text->setWordWrap(true);
    confirm.content_layout()->addWidget(text);
    auto* cancel = make_secondary_button(QStringLiteral("取消"), confirm.card());
    auto* replace = make_primary_button(QStringLiteral("替换"), confirm.card());
    connect(cancel, &QPushButton::clicked, &confirm, &QDialog::reject);
    connect(replace, &QPushButton::clicked, &confirm, &QDialog::accept);
    confirm.add_button_row({cancel, replace});
    if (confirm.exec() != QDialog::Accepted)
        return;
    chosen_path = _copies[static_cast<std::size_t>(row)].path;
    accept();
}
