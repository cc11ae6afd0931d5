#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class DataManager;
class HotkeyListener;
class CardFeed;
class CategoryItem;
class QFrame;
class QLayout;
class QAction;
class QLineEdit;
class QMenu;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace nimbrel {
class DelayScheduler;
class KeyInjector;
class WindowSystem;
}  // namespace nimbrel

// The floating panel: a frameless, always-on-top tool window holding the toolbar, the category
// sidebar and the list of prompt cards inside a white rounded container with a soft shadow.
// Its work is split by concern over several files: main_window.cpp (window, toolbar, summoning,
// zoom), main_window_prompts.cpp (cards, use and paste), main_window_sidebar.cpp (categories),
// main_window_commands.cpp (search, sort, prompt commands, event filter),
// main_window_backup.cpp (Markdown import and export).
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int BASE_W = 580;
    static constexpr int BASE_H = 680;
    static constexpr int SIDEBAR_W = 148;
    static constexpr int SHADOW = 16;

    // `kb_controller` sends the paste keystrokes; `windows` brings windows to the foreground.
    // Neither is owned; both outlive the panel.
    MainWindow(DataManager& data, nimbrel::KeyInjector* kb_controller,
               nimbrel::WindowSystem* windows, QWidget* parent = nullptr);
    ~MainWindow() override;

    // --- shared fields ---
    DataManager& data;
    std::optional<QString> active_cat;  // no value: the row "全部"
    QString search_text;
    QString sort_by = QStringLiteral("newest");
    std::optional<QString> _drag_cat_name;
    int _drag_cat_start_y = 0;
    std::optional<QString> _docked;  // "left", "right", "top"
    bool _dock_hidden = false;
    QList<CategoryItem*> _cat_items;
    QString _resize_edge;
    std::optional<QPoint> _drag_pos;
    bool _ignore_deactivate = false;
    int _win_w = BASE_W;
    int _win_h = BASE_H;
    int _sidebar_w = SIDEBAR_W;
    HotkeyListener* _hotkey_listener = nullptr;
    // The most recent lightning effect, kept alive while it plays.
    QPointer<QObject> _lightning;

    nimbrel::KeyInjector* kb_controller = nullptr;
    nimbrel::WindowSystem* windows = nullptr;

    // --- named widgets ---
    QFrame* container = nullptr;
    QFrame* toolbar = nullptr;
    QToolButton* _search_btn = nullptr;
    QLineEdit* search_input = nullptr;
    QToolButton* _ai_btn = nullptr;
    QToolButton* sort_btn = nullptr;
    QToolButton* settings_btn = nullptr;
    QToolButton* minimize_btn = nullptr;
    QToolButton* close_btn = nullptr;
    QFrame* sidebar_frame = nullptr;
    QScrollArea* sidebar_area = nullptr;
    QWidget* sidebar_widget = nullptr;
    QVBoxLayout* sidebar_inner = nullptr;
    QFrame* _highlight = nullptr;
    QPropertyAnimation* _highlight_anim = nullptr;
    QPushButton* add_cat_btn = nullptr;
    QScrollArea* prompt_area = nullptr;
    QWidget* prompt_widget = nullptr;
    QVBoxLayout* prompt_inner = nullptr;

    // Draws a toolbar icon ("search", "globe", "sort", "settings", "minimize", "close").
    static QIcon _make_icon(const QString& name, int size = 24, const QColor& color = QColor());

    // --- window, summoning, zoom (main_window.cpp) ---
    void _apply_zoom();
    void _apply_font_scale();
    void _build_ui();
    static void _clear(QLayout* layout);
    void _minimize_window();
    bool force_foreground(quint64 handle);
    // True when a dialog that belongs to the panel (directly or through another dialog) is
    // shown.
    bool _has_visible_dialog() const;

    // --- cards, use and paste (main_window_prompts.cpp) ---
    void _build_prompts();
    void _do_paste();
    // Notes the window that has the focus now as the one the next paste goes to; called when
    // the panel is summoned, before it takes the focus.
    void _remember_paste_target();
    // Adds one card (with the separators before it unless it is the first) and wires it.
    void _add_card(const nlohmann::ordered_json& record, bool first);
    // Adds the cards of these prompt ids at the end of the list (the feed's batches).
    void _append_cards(const std::vector<std::string>& ids);
    // Adds what follows the cards: the stretch and the "添加提示词" button (centred when empty).
    void _finish_prompt_list(bool empty);
    // Waits, in short bounded steps, for the paste target to have the focus again and for the
    // user to let go of the modifiers, then pastes.
    void _paste_when_ready(quint64 target, int focus_waited_ms, int modifiers_waited_ms);
    nimbrel::DelayScheduler& _delays();
    quint64 _paste_target = 0;
    // Runs the timed steps of a use; made on first need unless a test put one in first.
    nimbrel::DelayScheduler* _scheduler = nullptr;
    CardFeed* _card_feed = nullptr;
    bool _show_use_count = true;
    QPushButton* _add_prompt_btn = nullptr;

    // --- sidebar (main_window_sidebar.cpp) ---
    void _build_sidebar();
    void _snap_highlight();
    void _switch_cat(const std::optional<QString>& new_cat);
    void _drop_category(int global_y);
    void _cat_ctx(const QString& name, const QPoint& pos);
    void _rename_category(const QString& old_name);
    void _add_category();
    // The category branch of eventFilter: switching by hover or click, and dragging.
    void _cat_row_event(CategoryItem* row, QEvent* event);
    // Runs a context menu at `pos` in the coordinates of the widget that asked for it (the
    // sender), or at the pointer when the request did not come from a widget.
    QAction* _run_menu(QMenu& menu, const QPoint& pos);

    // --- search, sort and prompt commands (main_window_commands.cpp) ---
    void _expand_search();
    void _collapse_search();
    void _on_search(const QString& text);
    void _set_sort(const QString& key);
    void _ctx_menu(const QString& id, const QPoint& pos);
    void _edit_prompt_by_id(const QString& id);
    void _edit_prompt(const nlohmann::ordered_json& record);
    void _add_prompt_in_cat();
    // Single-shot, 150 ms: collapses a blank search field that has lost the focus. Made at the
    // first focus-out of the field.
    QTimer* _collapse_timer = nullptr;
    bool eventFilter(QObject* obj, QEvent* event) override;

    // --- Markdown backup (main_window_backup.cpp) ---
    void _import();
    void _export();

public Q_SLOTS:
    void toggle_at_cursor();
    // Shows the panel at the pointer, or brings it to the front when it is shown already
    // (another start of the program asks for this).
    void show_at_cursor();
    void _use_prompt(const QString& id);
    void _preview_prompt(const QString& id);
    void _preview_hide();
    void _open_settings();

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
