/*
 * Gives tests direct access to a MainWindow's private state through references and pointers. A
 * test can read or overwrite the shared fields, reach each part and the widgets it owns, and call
 * private operations without going through the UI. The probe holds only a reference to the panel,
 * so the panel must outlive it. use_dock and use_summon_scheduler replace what drives docking and
 * summon preparation, so they belong before the behaviour a test exercises.
 */
#pragma once

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <optional>

#include "effects/lightning_effect.h"
#include "panel/category_sidebar.h"
#include "panel/dock_controller.h"
#include "panel/panel_layout.h"
#include "panel/main_window.h"
#include "panel/panel_keys.h"
#include "panel/panel_toolbar.h"
#include "panel/panel_popups.h"
#include "panel/paste_sequence.h"
#include "panel/prompt_list.h"
#include "panel/template_use.h"

// The tests' window on the panel's internals (a friend of MainWindow): its shared fields, its
// parts and their named widgets, and the operations that are not reachable from outside.
class PanelProbe {
public:
    // Stores only a reference, so every accessor reads the live panel rather than a snapshot taken
    // here.
    explicit PanelProbe(MainWindow& panel) : w(panel) {}

    // Shared fields.
    std::optional<QString>& active_cat() { return w._state.active_cat; }
    QString& search_text() { return w._state.search_text; }
    QString& sort_by() { return w._state.sort_by; }
    // Writable, so a test can set or clear the flag that decides whether the panel hides on
    // deactivation, and can check that a command left it cleared.
    bool& _ignore_deactivate() { return w._state._ignore_deactivate; }
    // Passes on the panel's own accessor rather than a field, so a test sees exactly what the
    // panel reports.
    const std::optional<QString>& _docked() const { return w._docked(); }
    bool _dock_hidden() const { return w._dock_hidden(); }
    // The stored window and sidebar sizes, returned by value and read-only.
    int _win_w() const { return w._win_w; }
    int _win_h() const { return w._win_h; }
    int _sidebar_w() const { return w._sidebar_w; }

    // The parts.
    nimbrel::PanelToolbar* toolbar() const { return w._toolbar; }
    nimbrel::CategorySidebar* sidebar_frame() const { return w._sidebar; }
    nimbrel::PromptList* prompt_list() const { return w._list; }
    nimbrel::PasteSequence* paste() const { return w._paste; }
    nimbrel::PanelPopups* popups() const { return w._popups; }
    nimbrel::PanelKeys* keys() const { return w._keys; }
    nimbrel::TemplateUse* templates() const { return w._templates; }
    // Both popups are reached through the popups part, so they are available only while _popups is
    // set.
    PreviewPopup* preview_popup() const { return w._popups->preview_popup(); }
    AILinksPopup* _ai_popup() const { return w._popups->links_popup(); }
    nimbrel::LightningEffect* _lightning() const { return w._lightning; }
    // Dereferences the current controller; the reference becomes invalid once use_dock replaces
    // it.
    nimbrel::DockController& dock() const { return *w._dock; }
    // Docking from now on runs on `scheduler` and sees the pointer that `pointer` gives.
    void use_dock(nimbrel::DelayScheduler& scheduler, nimbrel::DockController::PointerSource pointer)
    {
        // The old controller is destroyed before the new one is built, so any reference taken
        // earlier from dock() dangles after this call; the new one uses the given scheduler and
        // pointer source together with current_monitors.
        delete w._dock;
        w._dock = new nimbrel::DockController(
            &w, scheduler, std::move(pointer), nimbrel::current_monitors, &w);
    }

    // Named widgets.
    QFrame* container() const { return w.container; }
    QToolButton* _search_btn() const { return w._toolbar->_search_btn(); }
    QLineEdit* search_input() const { return w._toolbar->search_input(); }
    QToolButton* _ai_btn() const { return w._toolbar->_ai_btn(); }
    QToolButton* sort_btn() const { return w._toolbar->sort_btn(); }
    QToolButton* settings_btn() const { return w._toolbar->settings_btn(); }
    QToolButton* minimize_btn() const { return w._toolbar->minimize_btn(); }
    QToolButton* close_btn() const { return w._toolbar->close_btn(); }
    QTimer* _collapse_timer() const { return w._toolbar->collapse_timer(); }
    QScrollArea* sidebar_area() const { return w._sidebar->sidebar_area(); }
    QWidget* sidebar_widget() const { return w._sidebar->sidebar_widget(); }
    QVBoxLayout* sidebar_inner() const { return w._sidebar->sidebar_inner(); }
    QFrame* _highlight() const { return w._sidebar->_highlight(); }
    QPropertyAnimation* _highlight_anim() const { return w._sidebar->_highlight_anim(); }
    QPushButton* add_cat_btn() const { return w._sidebar->add_cat_btn(); }
    const QList<CategoryItem*>& _cat_items() const { return w._sidebar->_cat_items(); }
    const std::optional<QString>& _drag_cat_name() const { return w._sidebar->_drag_cat_name(); }
    QScrollArea* prompt_area() const { return w._list->prompt_area(); }
    QWidget* prompt_widget() const { return w._list->prompt_widget(); }
    QVBoxLayout* prompt_inner() const { return w._list->prompt_inner(); }

    // Operations.
    void _build_sidebar() { w._build_sidebar(); }
    void _build_prompts() { w._build_prompts(); }
    void _build_ui() { w._build_ui(); }
    // The panel's preparation for the next summon runs on `scheduler` from now on.
    void use_summon_scheduler(nimbrel::DelayScheduler& scheduler) { w._delays = &scheduler; }
    void _switch_cat(const std::optional<QString>& category) { w._switch_cat(category); }
    void _expand_search() { w._expand_search(); }
    void _set_sort(const QString& key) { w._set_sort(key); }
    void _ctx_menu(const QString& id, const QPoint& at) { w._ctx_menu(id, at); }
    void _edit_prompt_by_id(const QString& id) { w._edit_prompt_by_id(id); }
    void _add_prompt_in_cat() { w._add_prompt_in_cat(); }
    void _cat_ctx(const QString& name, const QPoint& at) { w._cat_ctx(name, at); }
    void _rename_category(const QString& old_name) { w._rename_category(old_name); }
    void _add_category() { w._add_category(); }
    void _import() { w._import(); }
    void _export() { w._export(); }
    void _use_prompt(const QString& id) { w._use_prompt(id); }
    void _on_hk(const QString& hid) { w._on_hk(hid); }
    void _minimize_window() { w._minimize_window(); }
    void _preview_prompt(const QString& id) { w._preview_prompt(id); }
    void _on_preview_saved(const QString& pid, const QString& text) { w._on_preview_saved(pid, text); }
    void _show_ai() { w._show_ai(); }
    // Lets a test push a synthetic event through the panel's filter directly; the result is
    // whether the filter consumed it.
    bool eventFilter(QObject* obj, QEvent* event) { return w.eventFilter(obj, event); }
    // Static, so it can empty any layout without a panel instance.
    static void _clear(QLayout* layout) { MainWindow::_clear(layout); }

private:
    // A non-owning reference; the probe never deletes the panel.
    MainWindow& w;
};
