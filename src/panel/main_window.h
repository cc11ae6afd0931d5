#pragma once

#include <QIcon>
#include <QWidget>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "panel/panel_state.h"
#include "platform/key_injector.h"

class DataManager;
class HotkeyListener;
class QFrame;
class QLayout;

namespace nimbrel {
class CategorySidebar;
class PanelCommands;
class PanelToolbar;
class PasteSequence;
class PromptList;
class WindowSystem;
}  // namespace nimbrel

// The floating panel: a frameless, always-on-top tool window holding the toolbar, the category
// sidebar and the list of prompt cards inside a white rounded container with a soft shadow.
//
// It is a thin owner. Each concern is a part of its own that the panel creates and connects by
// signals: PanelToolbar, CategorySidebar, PromptList (cards, fed as they are scrolled),
// PasteSequence (the timeline of a use) and PanelCommands (the commands that change the
// library). The panel keeps what they share (PanelState, the sizes), summons and hides itself,
// applies the zoom, and decides when it hides on its own.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int BASE_W = 580;
    static constexpr int BASE_H = 680;
    static constexpr int SIDEBAR_W = 148;
    static constexpr int SHADOW = 16;

    // `kb_controller` sends the paste keystrokes; `windows` brings windows to the foreground.
    // Neither is owned; both outlive the panel.
    MainWindow(DataManager& data, nimbrel::KeyInjector* kb_controller, nimbrel::WindowSystem* windows,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Draws a toolbar icon ("search", "globe", "sort", "settings", "minimize", "close").
    static QIcon _make_icon(const QString& name, int size = 24, const QColor& color = QColor());

    // Set by start-up once the listener runs; the settings re-arm it.
    HotkeyListener* _hotkey_listener = nullptr;

public Q_SLOTS:
    void toggle_at_cursor();
    // Shows the panel at the pointer, or brings it to the front when it is shown already
    // (another start of the program asks for this).
    void show_at_cursor();
    void _open_settings();

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private Q_SLOTS:
    void _use_prompt(const QString& id);

private:
    friend class PanelProbe;  // the tests' window on the panel's internals

    // --- window, summoning, zoom ---
    void _apply_zoom();
    void _apply_font_scale();
    void _build_ui();
    static void _clear(QLayout* layout);
    void _minimize_window();
    bool force_foreground(quint64 handle);
    // True when a dialog that belongs to the panel (directly or through another dialog) is shown.
    bool _has_visible_dialog() const;

    // --- the prompt list and a use ---
    void _build_prompts();
    // The end of a use: the toast, whether or not the chord went out.
    void _do_paste(nimbrel::KeyInjector::Result result);
    void _preview_prompt(const QString& id);
    void _preview_hide();

    // --- the sidebar ---
    void _build_sidebar();
    void _switch_cat(const std::optional<QString>& new_cat);

    void _snap_highlight();
    void _drop_category(int global_y);

    // --- search and sort ---
    void _expand_search();
    void _collapse_search();
    void _on_search(const QString& text);
    // The search field collapsed: the search ends.
    void _on_search_collapsed();
    void _set_sort(const QString& key);

    // --- commands that change the library (PanelCommands); `at` is a global position ---
    void _ctx_menu(const QString& id, const QPoint& at);
    void _edit_prompt_by_id(const QString& id);
    void _edit_prompt(const nlohmann::ordered_json& record);
    void _add_prompt_in_cat();
    void _cat_ctx(const QString& name, const QPoint& at);
    void _rename_category(const QString& old_name);
    void _add_category();
    void _import();
    void _export();

    DataManager& data;
    nimbrel::PanelState _state;
    std::optional<QString> _docked;  // "left", "right", "top"
    bool _dock_hidden = false;
    int _win_w = BASE_W;
    int _win_h = BASE_H;
    int _sidebar_w = SIDEBAR_W;
    nimbrel::WindowSystem* windows = nullptr;

    QFrame* container = nullptr;
    nimbrel::PanelToolbar* _toolbar = nullptr;
    nimbrel::CategorySidebar* _sidebar = nullptr;
    nimbrel::PromptList* _list = nullptr;
    nimbrel::PasteSequence* _paste = nullptr;
    nimbrel::PanelCommands* _commands = nullptr;
};
