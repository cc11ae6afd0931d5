#pragma once

#include <QObject>

#include <nlohmann/json_fwd.hpp>

class DataManager;
class QPoint;
class QWidget;

namespace nimbrel {

struct PanelState;

// The panel's commands that change the library: the card and category context menus, the
// prompt editor (add, edit, delete), renaming and adding categories, and the Markdown import
// and export. Each writes through the store and then asks for the rebuild the change needs.
// Every command that opens a dialog holds the panel's `_ignore_deactivate` while it runs, and
// clears it also when storing fails.
class PanelCommands : public QObject {
    Q_OBJECT
public:
    // Dialogs and menus open over `panel`; `state` is the panel's own.
    PanelCommands(DataManager& data, PanelState& state, QWidget* panel);

    // Card context menu ("编辑", "删除") at the global position `at`.
    void _ctx_menu(const QString& id, const QPoint& at);
    void _edit_prompt_by_id(const QString& id);
    void _edit_prompt(const nlohmann::ordered_json& record);
    void _add_prompt_in_cat();

    // Named row context menu ("上移", "下移", "重命名", "删除分类") at the global position `at`.
    void _cat_ctx(const QString& name, const QPoint& at);
    void _rename_category(const QString& old_name);
    void _add_category();

    void _import();
    void _export();
    // "恢复备份…": lets the user pick an automatic copy and replaces the library with it.
    void _restore_backup();

    // Runs the settings dialog and returns its result code. Its two announcements are passed
    // on as they come, while the dialog is still open.
    int _run_settings();

Q_SIGNALS:
    void rebuild_all();
    void rebuild_sidebar();
    void hotkey_changed(const QString& id);
    void zoom_changed();

private:
    DataManager& _data;
    PanelState& _state;
    QWidget* _panel;
};

}  // namespace nimbrel
