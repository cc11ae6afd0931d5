#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "effects/thunder.h"
#include "panel/panel_state.h"
#include "platform/key_injector.h"

class DataManager;
class HotkeyListener;
class QFrame;
class QLayout;
class QMouseEvent;

namespace nimbrel {
class CategorySidebar;
class ClipboardLoan;
class DelayScheduler;
class LightningEffect;
class DockController;
class PanelCommands;
class PanelKeys;
class PanelPopups;
class PanelToolbar;
class PasteSequence;
class PromptList;
class TemplateUse;
class WindowSystem;
struct FilledPrompt;
}  // namespace nimbrel

// The floating panel: a frameless, always-on-top tool window holding the toolbar, the category
// sidebar and the list of prompt cards inside a white rounded container with a soft shadow.
//
// It is a thin owner. Each concern is a part of its own that the panel creates and connects by
// signals: PanelToolbar, CategorySidebar, PromptList (cards, fed as they are scrolled),
// TemplateUse (a template's placeholders and fields), PasteSequence (the timeline of a use),
// PanelKeys (the keyboard flow) and PanelCommands (the commands that change the library). The panel keeps what they share (PanelState, the sizes), summons and hides itself,
// applies the zoom, and decides when it hides on its own.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int BASE_W = 580;
    static constexpr int BASE_H = 680;
    static constexpr int SIDEBAR_W = 148;
    static constexpr int SHADOW = 16;
    // How long after a hide the panel builds what the next summon shows.
    static constexpr int PREPARE_SUMMON_MS = 1000;

    // `kb_controller` sends the paste keystrokes; `windows` brings windows to the foreground.
    // Neither is owned; both outlive the panel.
    MainWindow(DataManager& data, nimbrel::KeyInjector* kb_controller, nimbrel::WindowSystem* windows,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Draws a toolbar icon ("search", "globe", "sort", "settings", "minimize", "close").
    static QIcon _make_icon(const QString& name, int size = 24, const QColor& color = QColor());

    // Set by start-up once the listener runs; the settings re-arm it.
    HotkeyListener* _hotkey_listener = nullptr;

    // The sound of the lightning effect; start-up hands it in. Without it the flash is silent.
    void set_thunder(const nimbrel::Thunder& thunder) { _thunder = thunder; }
    // Lent to take the selection of the window a prompt is pasted into, where the system keeps
    // no selection of its own (Windows); start-up hands it in. Not owned.
    void set_clipboard_loan(nimbrel::ClipboardLoan* loan);

public Q_SLOTS:
    void toggle_at_cursor();
    // Shows the panel at the pointer, or brings it to the front when it is shown already
    // (another start of the program asks for this).
    void show_at_cursor();
    void _open_settings();
    // "恢复备份…" of the tray.
    void _restore_backup();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;
    // Moving by a free area and resizing by the border (main_window_dock.cpp).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private Q_SLOTS:
    void _use_prompt(const QString& id);
    // Re-arms the hotkey listener with gesture `hid` and says so in a toast.
    void _on_hk(const QString& hid);

private:
    friend class PanelProbe;  // the tests' window on the panel's internals

    // --- window, summoning, zoom ---
    void _apply_zoom();
    void _apply_font_scale();
    // Moves the shown, free panel into the free area of the monitor that holds its centre, or of
    // the primary monitor when none does; with `only_when_lost`, only in the second case.
    void _hold_on_monitor(bool only_when_lost);
    // Monitors came, went or moved: the panel follows (docked) or stays on one (free).
    void _on_monitors_changed();
    void _build_ui();
    // What the sidebar and the list would be built from now.
    nimbrel::PanelView _current_view() const;
    // While the panel is out of sight (and not docked), builds what the next summon shows, so
    // that the summon itself only has to show it.
    void _prepare_summon();
    // True when the sidebar and the list were built from the current view and have not been
    // on screen since: a rebuild would make exactly what is there.
    bool _built_for_summon() const;
    // What a summon at the pointer shows: "全部", rebuilt unless it was prepared already.
    void _ready_summon_view();
    // Raised, activated and given the foreground.
    void _come_forward();
    // On a summon with a search kept from before: the search field takes the focus with its
    // text selected, so that what is typed next replaces it. False when no search is kept.
    bool _select_kept_search();
    static void _clear(QLayout* layout);
    void _minimize_window();
    bool force_foreground(quint64 handle);
    // True when a dialog that belongs to the panel (directly or through another dialog) is shown.
    bool _has_visible_dialog() const;

    // --- the prompt list and a use ---
    void _build_prompts();
    // A use once its text is known (TemplateUse): the count, the clipboard, the paste.
    void _paste_prompt(const std::string& pid, const nimbrel::FilledPrompt& filled);
    void _put_on_clipboard(const QString& text);
    // The end of a use: the toast, whether or not the chord went out.
    void _do_paste(nimbrel::KeyInjector::Result result);

    // --- the popups (PanelPopups) ---
    // Opens the preview side panel beside the panel (a card's "预览").
    void _preview_prompt(const QString& id);
    // Stores an edit saved in the side panel, rebuilds the list and says "已保存".
    void _on_preview_saved(const QString& pid, const QString& new_content);
    // Fills the link card from the setting and shows it below the globe button.
    void _show_ai();
    // The deactivation rule: the panel (unless docked, or a dialog of it is open) and its popups
    // hide when something else than the panel or its side panel becomes the active window.
    void _on_deactivated();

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

    // --- moving, resizing and docking (main_window_dock.cpp; DockController docks) ---
    // The border under a point in window coordinates: empty, or "t"/"b" then "l"/"r".
    QString _hit_test(const QPoint& pos) const;
    // After a move: docks to the edge the panel ended near, or undocks.
    void _check_edge_snap();
    void _undock();
    // Slides the panel back from its edge for a summon; it then stays until the pointer has
    // been over it and left.
    void _dock_slide_show();
    // The docked edge ("left", "right", "top"), or no value.
    const std::optional<QString>& _docked() const;
    // True while the docked panel is slid away.
    bool _dock_hidden() const;

    DataManager& data;
    nimbrel::PanelState _state;
    int _win_w = BASE_W;
    int _win_h = BASE_H;
    int _sidebar_w = SIDEBAR_W;
    nimbrel::WindowSystem* _windows = nullptr;

    QFrame* container = nullptr;
    nimbrel::PanelToolbar* _toolbar = nullptr;
    nimbrel::CategorySidebar* _sidebar = nullptr;
    nimbrel::PromptList* _list = nullptr;
    nimbrel::PasteSequence* _paste = nullptr;
    nimbrel::PanelCommands* _commands = nullptr;
    nimbrel::PanelPopups* _popups = nullptr;
    nimbrel::PanelKeys* _keys = nullptr;
    nimbrel::TemplateUse* _templates = nullptr;

    // The most recent lightning effect, kept while it plays; it deletes itself.
    QPointer<nimbrel::LightningEffect> _lightning;
    nimbrel::Thunder _thunder;
    nimbrel::DockController* _dock = nullptr;

    // The view of the last whole build, and whether its widgets have been on screen since.
    std::optional<nimbrel::PanelView> _built_view;
    bool _built_view_shown = false;
    // The panel's own timed steps: its summon preparation and its docking (tests drive their own).
    nimbrel::DelayScheduler* _delays = nullptr;

    QString _resize_edge;             // the border being dragged, as _hit_test names it
    QPoint _resize_origin;            // global pointer position at that border press
    QRect _resize_geo;                // window rectangle at that press
    std::optional<QPoint> _drag_pos;  // pointer offset in the window while it is moved
};
