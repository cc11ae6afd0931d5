/*
 * Builds and drives the category sidebar: a "全部" row, then one row per stored category with its
 * prompt count, and a highlight that sits behind the active row and slides between rows. Each row
 * sends its mouse events through the window's event filter to _cat_row_event. Depending on a
 * setting, hovering or clicking a row switches the category, and dragging a named row reorders the
 * categories. Switching sets active_cat and then rebuilds the prompt list. Reordering saves the
 * store and rebuilds only the sidebar, while delete, rename and add rebuild the whole UI.
 */
#include <QAction>
#include <QCursor>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/toast.h"
#include "library/data_manager.h"
#include "dialogs/category_dialog.h"
#include "panel/category_item.h"
#include "panel/category_order.h"
#include "panel/ignore_deactivate_guard.h"
#include "panel/main_window.h"

using namespace nimbrel;

namespace {

// True only when "cat_click_mode" is a boolean true. Anything else means hover mode.
bool click_mode(const DataManager& data)
{
    const auto it = data.settings.find("cat_click_mode");
    return it != data.settings.end() && it->is_boolean() && it->get<bool>();
}

// Makes one pass over all prompts per category, so building the sidebar costs categories times
// prompts.
int count_in(const DataManager& data, const std::string& name)
{
    int count = 0;
    for (const auto& prompt : data.prompts) {
        if (in_category(prompt, name))
            ++count;
    }
    return count;
}

}  // namespace

void MainWindow::_build_sidebar()
{
    _clear(sidebar_inner);
    _cat_items.clear();

    // The "全部" row counts every prompt and is active when no category is chosen.
    auto* all = new CategoryItem(QStringLiteral("全部"), static_cast<int>(data.prompts.size()),
                                 !active_cat.has_value(), sidebar_widget);
    // Without a name, this row compares equal to an empty active_cat in _switch_cat, and drag and
    // drop skip it.
    all->cat_name.reset();
    all->setMouseTracking(true);
    all->installEventFilter(this);
    sidebar_inner->addWidget(all);
    _cat_items.append(all);

    for (const std::string& name : data.categories) {
        const QString cat = QString::fromStdString(name);
        auto* row = new CategoryItem(cat, count_in(data, name), active_cat == cat, sidebar_widget);
        row->setMouseTracking(true);
        row->installEventFilter(this);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, cat](const QPoint& pos) { _cat_ctx(cat, pos); });
        sidebar_inner->addWidget(row);
        _cat_items.append(row);
    }
    sidebar_inner->addStretch();
    // The new rows get their geometry when the layout runs; place the highlight after that.
    QTimer::singleShot(0, this, [this] { _snap_highlight(); });
}

// activate() runs the layout now so row geometries are current. The highlight then jumps to the
// first active row without animation, or hides when no row is active.
void MainWindow::_snap_highlight()
{
    sidebar_inner->activate();
    for (CategoryItem* row : qAsConst(_cat_items)) {
        if (row->is_active) {
            _highlight_anim->stop();
            _highlight->setGeometry(row->geometry());
            _highlight->show();
            _highlight->lower();
            return;
        }
    }
    _highlight->hide();
}

// Choosing the current category returns without any rebuild. An empty optional matches the "全部"
// row, so it takes part like any other row.
void MainWindow::_switch_cat(const std::optional<QString>& new_cat)
{
    if (new_cat == active_cat)
        return;
    CategoryItem* old_row = nullptr;
    CategoryItem* new_row = nullptr;
    for (CategoryItem* row : qAsConst(_cat_items)) {
        if (!old_row && row->cat_name == active_cat)
            old_row = row;
        if (!new_row && row->cat_name == new_cat)
            new_row = row;
    }
    // Set before _build_prompts, which reads it for the query.
    active_cat = new_cat;
    if (old_row) {
        old_row->is_active = false;
        old_row->_apply_style();
    }
    if (new_row) {
        new_row->is_active = true;
        new_row->_apply_style();
        if (_highlight->isVisible()) {
            _highlight_anim->stop();
            _highlight_anim->setStartValue(_highlight->geometry());
            _highlight_anim->setEndValue(new_row->geometry());
            _highlight_anim->start();
        } else {
            _highlight->setGeometry(new_row->geometry());
            _highlight->show();
            _highlight->lower();
        }
    }
    _build_prompts();
}

// A left press on a named row starts a possible drag, and the release then decides between a drop
// (moved far enough by is_drag) and a click. The "全部" row never starts a drag, so in click mode
// its click takes the else branch.
void MainWindow::_cat_row_event(CategoryItem* row, QEvent* event)
{
    const bool clicks = click_mode(data);
    const auto switch_to_row = [this, row] {
        if (!row->is_active)
            _switch_cat(row->cat_name);
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && row->cat_name) {
            _drag_cat_name = row->cat_name;
            _drag_cat_start_y = mouse->globalPos().y();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (_drag_cat_name && is_drag(_drag_cat_start_y, mouse->globalPos().y()))
            row->setCursor(Qt::ClosedHandCursor);
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (_drag_cat_name) {
            row->setCursor(Qt::PointingHandCursor);
            const int y = mouse->globalPos().y();
            if (is_drag(_drag_cat_start_y, y))
                _drop_category(y);
            else if (clicks && mouse->button() == Qt::LeftButton)
                switch_to_row();
            // Cleared on every release, so the next press starts a fresh drag.
            _drag_cat_name.reset();
        } else if (clicks && mouse->button() == Qt::LeftButton) {
            switch_to_row();
        }
        break;
    }
    case QEvent::Enter:
        if (!_drag_cat_name && !clicks)
            switch_to_row();
        break;
    default:
        break;
    }
}

// Collects the vertical middle of each named row in global coordinates, and dropped_order works
// out the new order from the drop height. An empty result leaves the order and the file untouched.
void MainWindow::_drop_category(int global_y)
{
    if (!_drag_cat_name)
        return;
    std::vector<RowMiddle> rows;
    for (int i = 0; i < sidebar_inner->count(); ++i) {
        auto* row = qobject_cast<CategoryItem*>(sidebar_inner->itemAt(i)->widget());
        if (!row || !row->cat_name)
            continue;
        rows.push_back({row->cat_name->toStdString(), row->mapToGlobal(QPoint(0, row->height() / 2)).y()});
    }
    auto order = dropped_order(data.categories, _drag_cat_name->toStdString(), global_y, rows);
    if (!order)
        return;
    data.categories = std::move(*order);
    // Only the sidebar is rebuilt, because reordering changes neither the counts nor the prompt
    // list.
    data.save();
    _build_sidebar();
}

// Each added action is paired with its entry, so the QAction the person picks maps back to an
// entry. Dismissing the menu yields null and does nothing.
void MainWindow::_cat_ctx(const QString& name, const QPoint& pos)
{
    const std::string key = name.toStdString();
    const std::vector<CategoryMenuEntry> entries = category_menu_entries(data.categories, key);
    if (entries.empty())
        return;
    QMenu menu(this);
    QList<QPair<QAction*, CategoryMenuEntry>> actions;
    for (CategoryMenuEntry entry : entries) {
        switch (entry) {
        case CategoryMenuEntry::MoveUp:
            actions.append({menu.addAction(QStringLiteral("上移")), entry});
            break;
        case CategoryMenuEntry::MoveDown:
            actions.append({menu.addAction(QStringLiteral("下移")), entry});
            break;
        case CategoryMenuEntry::Separator:
            menu.addSeparator();
            break;
        case CategoryMenuEntry::Rename:
            actions.append({menu.addAction(QStringLiteral("重命名")), entry});
            break;
        case CategoryMenuEntry::Delete:
            actions.append({menu.addAction(QStringLiteral("删除分类")), entry});
            break;
        }
    }
    QAction* chosen = _run_menu(menu, pos);
    const auto it = std::find_if(actions.begin(), actions.end(),
                                 [chosen](const auto& pair) { return pair.first == chosen; });
    if (!chosen || it == actions.end())
        return;
    switch (it->second) {
    case CategoryMenuEntry::MoveUp:
    case CategoryMenuEntry::MoveDown: {
        const bool up = it->second == CategoryMenuEntry::MoveUp;
        if (up ? move_up(data.categories, key) : move_down(data.categories, key)) {
            data.save();
            _build_sidebar();
        }
        break;
    }
    case CategoryMenuEntry::Rename:
        _rename_category(name);
        break;
    case CategoryMenuEntry::Delete:
        // "全部" takes over before the store writes, so a failed write leaves no dangling row.
        if (active_cat == name)
            active_cat.reset();
        data.delete_category(key);
        // A full rebuild is needed, because the prompt list and the counts depend on the deleted
        // category.
        _build_ui();
        break;
    case CategoryMenuEntry::Separator:
        break;
    }
}

// The guard is held only while the dialog is open. The trimmed name goes to rename_category, which
// updates both the categories and the prompts.
void MainWindow::_rename_category(const QString& old_name)
{
    bool ok = false;
    QString answer;
    {
        const IgnoreDeactivateGuard guard(*this);
        answer = QInputDialog::getText(this, QStringLiteral("重命名分类"), QStringLiteral("新名称："),
                                       QLineEdit::Normal, old_name, &ok);
    }
    if (!ok)
        return;
    const QString new_name = answer.trimmed();
    switch (rename_category(data.categories, data.prompts, old_name.toStdString(), new_name.toStdString())) {
    case RenameResult::Unchanged:
        return;
    case RenameResult::Taken:
        (new Toast(QStringLiteral("分类名已存在")))->show_at_cursor();
        return;
    case RenameResult::Renamed:
        break;
    }
    // The active row follows its category even when writing the file fails.
    if (active_cat == old_name)
        active_cat = new_name;
    data.save();
    _build_ui();
}

// The guard lives for the whole method, including the rebuild.
void MainWindow::_add_category()
{
    const IgnoreDeactivateGuard guard(*this);
    CategoryDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted || !dialog.result_name)
        return;
    data.add_category(dialog.result_name->toStdString());
    _build_ui();
}
