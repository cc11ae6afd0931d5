/*
 * Handles the search field, sorting, the prompt context menu and the edit and add dialogs of the
 * panel. Search and sort only change the shared `search_text` and `sort_by` and then call
 * `_build_prompts`, so only the card list is rebuilt. Commands that change the library go through
 * `data` first and then call `_build_ui`, which rebuilds the sidebar and the list. Dialog results
 * are JSON objects; only a "save" result with a non-empty name and content is stored.
 */
#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "ui/style.h"
#include "dialogs/prompt_dialog.h"
#include "library/data_manager.h"
#include "panel/category_item.h"
#include "panel/category_order.h"
#include "panel/ignore_deactivate_guard.h"
#include "panel/main_window.h"

using namespace nimbrel;

namespace {

// A result worth storing: "save" with both a name and a content.
bool storable(const nlohmann::ordered_json& result)
{
    // A missing key reads as an empty string, so a result without a name or a content is never
    // stored.
    return result.value("action", std::string()) == "save" && !result.value("name", std::string()).empty() &&
           !result.value("content", std::string()).empty();
}

std::vector<std::string> result_tags(const nlohmann::ordered_json& result)
{
    std::vector<std::string> tags;
    const auto it = result.find("tags");
    // A missing or non-array "tags" gives no tags, and any entry that is not a string is skipped.
    if (it != result.end() && it->is_array()) {
        for (const auto& tag : *it) {
            if (tag.is_string())
                tags.push_back(tag.get<std::string>());
        }
    }
    return tags;
}

}  // namespace

void MainWindow::_expand_search()
{
    _search_btn->hide();
    search_input->show();
    search_input->setFocus(Qt::OtherFocusReason);
}

void MainWindow::_collapse_search()
{
    // This re-checks the field because the collapse timer can fire after the user has focused it
    // again or typed into it; in either case the field stays open.
    if (search_input->hasFocus() || !search_input->text().trimmed().isEmpty())
        return;
    search_input->hide();
    _search_btn->show();
    // Clearing the filter before rebuilding brings back the unfiltered list.
    search_text.clear();
    _build_prompts();
}

void MainWindow::_on_search(const QString& text)
{
    // The text is trimmed, so "  foo " filters as "foo" and a blank entry shows every prompt.
    search_text = text.trimmed();
    _build_prompts();
}

void MainWindow::_set_sort(const QString& key)
{
    sort_by = key;
    _build_prompts();
}

QAction* MainWindow::_run_menu(QMenu& menu, const QPoint& pos)
{
    menu.setWindowFlags(menu.windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu.setAttribute(Qt::WA_TranslucentBackground);
    menu.setStyleSheet(menu_style());
    // `pos` is taken in the coordinates of the widget that sent the signal; with no sending
    // widget, the menu opens at the pointer.
    const auto* origin = qobject_cast<QWidget*>(sender());
    return menu.exec(origin ? origin->mapToGlobal(pos) : QCursor::pos());
}

void MainWindow::_ctx_menu(const QString& id, const QPoint& pos)
{
    // For an unknown id, no menu is shown.
    if (!find_prompt(data.prompts, id.toStdString()))
        return;
    QMenu menu(this);
    QAction* edit = menu.addAction(QStringLiteral("编辑"));
    QAction* remove = menu.addAction(QStringLiteral("删除"));
    QAction* chosen = _run_menu(menu, pos);
    if (!chosen)
        return;
    // The menu ran its own event loop; look the prompt up again rather than trusting a pointer.
    const nlohmann::ordered_json* record = find_prompt(data.prompts, id.toStdString());
    if (!record)
        return;
    if (chosen == edit) {
        _edit_prompt(*record);
    } else if (chosen == remove) {
        // Deleting rebuilds the whole panel, not just the list.
        data.delete_prompt(id.toStdString());
        _build_ui();
    }
}

void MainWindow::_edit_prompt_by_id(const QString& id)
{
    if (const nlohmann::ordered_json* record = find_prompt(data.prompts, id.toStdString()))
        _edit_prompt(*record);
}

void MainWindow::_edit_prompt(const nlohmann::ordered_json& record)
{
    // A copy: the dialog runs an event loop during which the store's list may change.
    const nlohmann::ordered_json prompt = record;
    const std::string id = prompt.value("id", std::string());
    const IgnoreDeactivateGuard guard(*this);
    PromptDialog dialog(data, prompt, std::nullopt, this);
    // A rejected dialog, or one with no result, changes nothing and rebuilds nothing.
    if (dialog.exec() != QDialog::Accepted || !dialog.result_data)
        return;
    const nlohmann::ordered_json& result = *dialog.result_data;
    if (result.value("action", std::string()) == "delete") {
        data.delete_prompt(id);
    } else if (storable(result)) {
        data.edit_prompt(id, result.value("name", std::string()), result.value("category", std::string()),
                         result.value("content", std::string()), result_tags(result));
    }
    _build_ui();
}

void MainWindow::_add_prompt_in_cat()
{
    const IgnoreDeactivateGuard guard(*this);
    // The dialog for a new prompt is preset with the active category.
    PromptDialog dialog(data, std::nullopt, active_cat, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.result_data || !storable(*dialog.result_data))
        return;
    const nlohmann::ordered_json& result = *dialog.result_data;
    data.add_prompt(result.value("name", std::string()), result.value("category", std::string()),
                    result.value("content", std::string()), result_tags(result));
    _build_ui();
}

bool MainWindow::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == search_input) {
        if (event->type() == QEvent::FocusOut && search_input->text().trimmed().isEmpty()) {
            // The timer is created once and restarted on each focus loss, so several quick losses
            // collapse the field only once, 150 ms after the last.
            if (!_collapse_timer) {
                _collapse_timer = new QTimer(this);
                _collapse_timer->setSingleShot(true);
                _collapse_timer->setInterval(150);
                connect(_collapse_timer, &QTimer::timeout, this, [this] { _collapse_search(); });
            }
            _collapse_timer->start();
        }
        // Returning false lets the search field still receive every event itself.
        return false;
    }
    if (obj == _ai_btn)
        return false;
    if (auto* row = qobject_cast<CategoryItem*>(obj)) {
        _cat_row_event(row, event);
        // The row is told about the event, but the event still goes on to the row.
        return false;
    }
    return QWidget::eventFilter(obj, event);
}
