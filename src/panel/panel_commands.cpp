/*
 * Runs the panel's dialogs and menus that change the library: the prompt context menu and editor,
 * new prompts, the category menu, rename and add, Markdown import and export, backup restore, and
 * settings. While each modal runs it holds an IgnoreDeactivateGuard on the shared PanelState. It
 * reads and changes the active category in that same state. After a change it only emits
 * rebuild_all, rebuild_sidebar, zoom_changed or hotkey_changed, and leaves the rebuilding to
 * whatever is connected to those signals.
 */
#include "panel/panel_commands.h"

#include <QAction>
#include <QDate>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <algorithm>

#include "dialogs/category_dialog.h"
#include "dialogs/prompt_dialog.h"
#include "dialogs/restore_dialog.h"
#include "dialogs/settings_dialog.h"
#include "library/data_manager.h"
#include "base/error_log.h"
#include "library/prompt_record.h"
#include "library/settings.h"
#include "panel/category_order.h"
#include "panel/ignore_deactivate_guard.h"
#include "panel/panel_state.h"
#include "ui/menus.h"
#include "ui/toast.h"

namespace nimbrel {
namespace {

using Json = nlohmann::ordered_json;

// The editor's answer: an action ("save" or "delete") and the fields of a prompt record.
struct EditorResult {
    std::string action;
    std::string name;
    std::string category;
    std::string content;
    std::vector<std::string> tags;
};

// Copies every field into owned strings, the tag views included, so the result no longer depends
// on the dialog's JSON.
EditorResult editor_result(const Json& result)
{
    const PromptRecord record(result);
    const std::vector<std::string_view> tags = record.tags();
    return {std::string(record.text("action")), std::string(record.name()),
            std::string(record.category()), std::string(record.content()),
            std::vector<std::string>(tags.begin(), tags.end())};
}

// A result worth storing: "save" with both a name and a content.
bool storable(const EditorResult& result)
{
    // An edit or add with an empty name or content is dropped without a message.
    return result.action == "save" && !result.name.empty() && !result.content.empty();
}

}  // namespace

// The panel is the QObject parent, so it owns these commands.
PanelCommands::PanelCommands(DataManager& data, PanelState& state, QWidget* panel)
    : QObject(panel), _data(data), _state(state), _panel(panel)
{
}

// If the prompt is already gone, the menu is not shown at all.
void PanelCommands::_ctx_menu(const QString& id, const QPoint& at)
{
    if (!find_prompt(_data.prompts, id.toStdString()))
        return;
    QMenu menu(_panel);
    QAction* edit = menu.addAction(QStringLiteral("编辑"));
    QAction* remove = menu.addAction(QStringLiteral("删除"));
    QAction* chosen = exec_menu(menu, at);
    if (!chosen)
        return;
    // The menu ran its own event loop; look the prompt up again rather than trusting a pointer.
    const Json* record = find_prompt(_data.prompts, id.toStdString());
    if (!record)
        return;
    if (chosen == edit) {
        _edit_prompt(*record);
    } else if (chosen == remove) {
        _data.delete_prompt(id.toStdString());
        // Deleting a prompt changes the counts as well as the list, so everything is rebuilt.
        Q_EMIT rebuild_all();
    }
}

void PanelCommands::_edit_prompt_by_id(const QString& id)
{
    if (const Json* record = find_prompt(_data.prompts, id.toStdString()))
        _edit_prompt(*record);
}

// "delete" removes the prompt and a storable "save" edits it. Any other answer changes nothing,
// yet rebuild_all is still emitted.
void PanelCommands::_edit_prompt(const Json& record)
{
    // A copy: the dialog runs an event loop during which the store's list may change.
    const Json prompt = record;
    const std::string id(PromptRecord(prompt).id());
    const IgnoreDeactivateGuard guard(_state._ignore_deactivate);
    // An existing prompt with no preset category.
    PromptDialog dialog(_data, prompt, std::nullopt, _panel);
    if (dialog.exec() != QDialog::Accepted || !dialog.result_data)
        return;
    const EditorResult result = editor_result(*dialog.result_data);
    if (result.action == "delete")
        _data.delete_prompt(id);
    else if (storable(result))
        _data.edit_prompt(id, result.name, result.category, result.content, result.tags);
    Q_EMIT rebuild_all();
}

void PanelCommands::_add_prompt_in_cat()
{
    const IgnoreDeactivateGuard guard(_state._ignore_deactivate);
    // A new prompt whose preset category is the active one, which is empty for "全部".
    PromptDialog dialog(_data, std::nullopt, _state.active_cat, _panel);
    if (dialog.exec() != QDialog::Accepted || !dialog.result_data)
        return;
    const EditorResult result = editor_result(*dialog.result_data);
    if (!storable(result))
        return;
    _data.add_prompt(result.name, result.category, result.content, result.tags);
    Q_EMIT rebuild_all();
}

// The chosen QAction is mapped back to its entry through the pairs built with the menu. A
// dismissed menu or a separator does nothing.
void PanelCommands::_cat_ctx(const QString& name, const QPoint& at)
{
    const std::string key = name.toStdString();
    const std::vector<CategoryMenuEntry> entries = category_menu_entries(_data.categories, key);
    if (entries.empty())
        return;
    QMenu menu(_panel);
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
    QAction* chosen = exec_menu(menu, at);
    const auto it = std::find_if(actions.begin(), actions.end(),
                                 [chosen](const auto& pair) { return pair.first == chosen; });
    if (!chosen || it == actions.end())
        return;
    switch (it->second) {
    case CategoryMenuEntry::MoveUp:
    case CategoryMenuEntry::MoveDown: {
        const bool up = it->second == CategoryMenuEntry::MoveUp;
        if (up ? move_up(_data.categories, key) : move_down(_data.categories, key)) {
            _data.save();
            // Only the sidebar is rebuilt, because a move changes the order and nothing else.
            Q_EMIT rebuild_sidebar();
        }
        break;
    }
    case CategoryMenuEntry::Rename:
        _rename_category(name);
        break;
    case CategoryMenuEntry::Delete:
        // "全部" takes over before the store writes, so a failed write leaves no dangling row.
        if (_state.active_cat == name)
            _state.active_cat.reset();
        _data.delete_category(key);
        Q_EMIT rebuild_all();
        break;
    case CategoryMenuEntry::Separator:
        break;
    }
}

void PanelCommands::_rename_category(const QString& old_name)
{
    bool ok = false;
    QString answer;
    {
        const IgnoreDeactivateGuard guard(_state._ignore_deactivate);
        answer = QInputDialog::getText(_panel, QStringLiteral("重命名分类"), QStringLiteral("新名称："),
                                       QLineEdit::Normal, old_name, &ok);
    }
    if (!ok)
        return;
    const QString new_name = answer.trimmed();
    // The store's rename reports Unchanged, Taken or Renamed.
    switch (_data.rename_category(old_name.toStdString(), new_name.toStdString())) {
    case DataManager::RenameResult::Unchanged:
        return;
    case DataManager::RenameResult::Taken:
        (new Toast(QStringLiteral("分类名已存在")))->show_at_cursor();
        return;
    case DataManager::RenameResult::Renamed:
        break;
    }
    // The active row follows its category even when writing the file fails.
    if (_state.active_cat == old_name)
        _state.active_cat = new_name;
    _data.save();
    Q_EMIT rebuild_all();
}

void PanelCommands::_add_category()
{
    const IgnoreDeactivateGuard guard(_state._ignore_deactivate);
    CategoryDialog dialog(_panel);
    if (dialog.exec() != QDialog::Accepted || !dialog.result_name)
        return;
    _data.add_category(dialog.result_name->toStdString());
    Q_EMIT rebuild_all();
}

void PanelCommands::_import()
{
    const IgnoreDeactivateGuard guard(_state._ignore_deactivate);
    const QString path = QFileDialog::getOpenFileName(_panel, QStringLiteral("导入"), QString(),
                                                      QStringLiteral("Markdown (*.md);;All (*)"));
    if (path.isEmpty())
        return;
    const int count = _data.import_markdown(path.toStdString());
    // The rebuild and the toast happen even when the import count is 0.
    Q_EMIT rebuild_all();
    (new Toast(QStringLiteral("已导入 %1 条").arg(count)))->show_at_cursor();
}

void PanelCommands::_export()
{
    const IgnoreDeactivateGuard guard(_state._ignore_deactivate);
    // Eight digits, so the suggested name is "Nimbrel提示词备份" followed by those digits and ".md".
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString path = QFileDialog::getSaveFileName(
        _panel, QStringLiteral("导出"), QStringLiteral("Nimbrel提示词备份") + today + QStringLiteral(".md"),
        QStringLiteral("Markdown (*.md)"));
    if (path.isEmpty())
        return;
    _data.export_markdown(path.toStdString());
    (new Toast(QStringLiteral("导出成功")))->show_at_cursor();
}

// A failed restore logs the error, shows a toast and leaves the panel state as it was. A
// successful one drops the active category if it no longer exists, reapplies the zoom, and
// announces the hotkey only if it changed.
void PanelCommands::_restore_backup()
{
    const IgnoreDeactivateGuard guard(_state._ignore_deactivate);
    RestoreDialog dialog(_data.backup_copies(), _panel);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen_path.empty())
        return;
    // The hotkey and the custom combo are compared as one pair, so a change in either one counts.
    const auto hotkey_of = [this] {
        const Settings settings(_data.settings);
        return std::make_pair(settings.hotkey(), settings.custom_hotkey_combo());
    };
    const auto hotkey_before = hotkey_of();
    try {
        _data.restore_backup(dialog.chosen_path);
    } catch (const std::exception& error) {
        log_error(std::string("Cannot restore the backup: ") + error.what());
        (new Toast(QStringLiteral("恢复失败，提示词库没有改动")))->show_at_cursor();
        return;
    }
    const auto& names = _data.categories;
    if (_state.active_cat
        && std::find(names.begin(), names.end(), _state.active_cat->toStdString()) == names.end())
        _state.active_cat.reset();
    // The restored settings come into force: the zoom (which rebuilds the panel) and the hotkey.
    Q_EMIT zoom_changed();
    // Read again after the restore, so the emitted hotkey is the restored one.
    if (hotkey_of() != hotkey_before)
        Q_EMIT hotkey_changed(QString::fromStdString(hotkey_of().first));
    (new Toast(QStringLiteral("已恢复备份")))->show_at_cursor();
}

// Returns the dialog's exec code. hotkey_changed is forwarded signal to signal, while zoom_changed
// passes through a lambda that drops its value.
int PanelCommands::_run_settings()
{
    const IgnoreDeactivateGuard guard(_state._ignore_deactivate);
    SettingsDialog dialog(_data, _panel);
    connect(&dialog, &SettingsDialog::hotkey_changed, this, &PanelCommands::hotkey_changed);
    // The panel reads the zoom that applying has stored; the value itself is not needed.
    connect(&dialog, &SettingsDialog::zoom_changed, this, [this] { Q_EMIT zoom_changed(); });
    return dialog.exec();
}

}  // namespace nimbrel
