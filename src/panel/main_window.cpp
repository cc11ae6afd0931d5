/*
 * Builds the panel window, a rounded container holding the toolbar, the category sidebar and the
 * prompt list, and wires their signals to helper objects that run commands, popups, keys,
 * templates and pasting. The view state in _state (active category, search text, sort) belongs to
 * the window: each change updates it and then rebuilds the prompts or the sidebar from it. Zoom
 * and font settings resize the window and rebuild everything. Losing the activation hides a free
 * panel at once but hands a docked one to DockController, which slides it away after its own
 * checks.
 */
#include "panel/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "effects/lightning_effect.h"
#include "base/delay_scheduler.h"
#include "base/crash_capture.h"
#include "dialogs/settings_dialog.h"
#include "hotkey/hotkey_listener.h"
#include "hotkey/hotkey_options.h"
#include "base/qt_text.h"
#include "library/data_manager.h"
#include "library/prompt_record.h"
#include "library/settings.h"
#include "panel/category_sidebar.h"
#include "panel/dock_controller.h"
#include "panel/dock_geometry.h"
#include "panel/panel_commands.h"
#include "panel/panel_geometry.h"
#include "panel/panel_keys.h"
#include "panel/panel_layout.h"
#include "panel/panel_popups.h"
#include "panel/panel_toolbar.h"
#include "panel/paste_chord.h"
#include "panel/paste_sequence.h"
#include "panel/prompt_list.h"
#include "panel/template_use.h"
#include "panel/toolbar_icons.h"
#include "platform/window_system.h"
#include "popups/ai_links_popup.h"
#include "popups/preview_popup.h"
#include "ui/clear_layout.h"
#include "ui/drop_shadow.h"
#include "ui/style.h"
#include "ui/task_bar.h"
#include "ui/toast.h"
#include "ui/translucency.h"

using namespace nimbrel;

namespace {

void set_app_font(int point_size)
{
    // QApplication::setFont reaches every widget of the application, not only this window.
    QFont font(QString::fromLatin1(UI_FONT_FAMILY));
    font.setPointSize(point_size);
    QApplication::setFont(font);
}

}  // namespace

MainWindow::MainWindow(DataManager& store, KeyInjector* kb_controller, WindowSystem* window_system,
                       QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      data(store),
      _windows(window_system)
{
    setWindowTitle(QStringLiteral("Nimbrel"));
    // Qt::Tool makes a utility window, which task bars still list on many desktops (Xfce's).
    keep_off_task_bar(this);
    // The window is transparent and larger than the card by SHADOW on each side, leaving room for
    // the drop shadow; the container sits at (SHADOW, SHADOW).
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFixedSize(_win_w + 2 * SHADOW, _win_h + 2 * SHADOW);

    // The container and its shadow, in the transparent margin around it.
    container = new QFrame(this);
    container->setObjectName(QStringLiteral("container"));
    container->setStyleSheet(
        QStringLiteral("QFrame#container { background: %1; border-radius: 12px; border: 1px solid %2; }")
            .arg(palette::bg, palette::border));
    container->setGeometry(SHADOW, SHADOW, _win_w, _win_h);
    add_drop_shadow(container, 2 * SHADOW, 2, 30, 12);
    shape_to_card_without_compositor(this, container, 12, QColor(palette::bg));
    auto* container_layout = new QVBoxLayout(container);
    container_layout->setContentsMargins(0, 0, 0, 0);
    container_layout->setSpacing(0);

    _toolbar = new PanelToolbar(container);
    container_layout->addWidget(_toolbar);

    // The body: sidebar, a 1 px separator, the prompt list.
    auto* body = new QFrame(container);
    body->setObjectName(QStringLiteral("body"));
    body->setStyleSheet(QStringLiteral("QFrame#body { background: transparent; border: none; }"));
    auto* body_layout = new QHBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);
    _sidebar = new CategorySidebar(data, body);
    // The width comes from _sidebar_w; _apply_zoom sets it again whenever the zoom changes.
    _sidebar->setFixedWidth(_sidebar_w);
    body_layout->addWidget(_sidebar);
    auto* separator = new QFrame(body);
    separator->setFixedWidth(1);
    separator->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(palette::border));
    body_layout->addWidget(separator);
    _list = new PromptList(data, body);
    // Stretch 1 gives the list all the width the sidebar and the separator leave.
    body_layout->addWidget(_list, 1);
    container_layout->addWidget(body, 1);

    _paste = new PasteSequence(kb_controller, _windows, this);
    // The chord is chosen again for each target window and reads the paste-keys setting at that
    // moment, so a changed setting takes effect at the next paste.
    _paste->set_chord_chooser([this](const WindowClass& window) {
        return paste_chord_for(window, Settings(data.settings).paste_keys());
    });
    _commands = new PanelCommands(data, _state, this);
    _popups = new PanelPopups(data, this);
    _keys = new PanelKeys(this, _toolbar, _list, this);
    _templates = new TemplateUse(data, this, _windows, this);

    connect(_toolbar, &PanelToolbar::search_edited, this, &MainWindow::_on_search);
    connect(_toolbar, &PanelToolbar::search_collapsed, this, &MainWindow::_on_search_collapsed);
    connect(_toolbar, &PanelToolbar::sort_chosen, this, &MainWindow::_set_sort);
    connect(_toolbar, &PanelToolbar::settings_clicked, this, &MainWindow::_open_settings);
    connect(_toolbar, &PanelToolbar::minimize_clicked, this, &MainWindow::_minimize_window);
    // Closing only hides the window; the window and its state remain.
    connect(_toolbar, &PanelToolbar::close_clicked, this, &QWidget::hide);
    // The link card opens while the pointer rests on the globe button.
    _toolbar->_ai_btn()->installEventFilter(this);

    PreviewPopup* preview = _popups->preview_popup();
    connect(preview, &PreviewPopup::content_saved, this, &MainWindow::_on_preview_saved);
    // "复制" in the side panel is exactly the card's use-and-paste.
    connect(preview, &PreviewPopup::copy_requested, this, &MainWindow::_use_prompt);
    connect(preview, &PreviewPopup::activation_lost, this, &MainWindow::_on_deactivated);

    connect(_sidebar, &CategorySidebar::switch_requested, this, &MainWindow::_switch_cat);
    connect(_sidebar, &CategorySidebar::reordered, this, &MainWindow::_build_sidebar);
    connect(_sidebar, &CategorySidebar::context_menu_requested, this, &MainWindow::_cat_ctx);
    connect(_sidebar, &CategorySidebar::add_requested, this, &MainWindow::_add_category);

    connect(_list, &PromptList::use_requested, this, &MainWindow::_use_prompt);
    connect(_list, &PromptList::preview_requested, this, &MainWindow::_preview_prompt);
    // Hiding the preview goes straight to the popup, which schedules its own hide.
    connect(_list, &PromptList::preview_hide_requested, preview, &PreviewPopup::schedule_hide);
    connect(_list, &PromptList::edit_requested, this, &MainWindow::_edit_prompt_by_id);
    connect(_list, &PromptList::context_menu_requested, this, &MainWindow::_ctx_menu);
    connect(_list, &PromptList::add_requested, this, &MainWindow::_add_prompt_in_cat);
    connect(_keys, &PanelKeys::use_requested, this, &MainWindow::_use_prompt);
    connect(_keys, &PanelKeys::hide_requested, this, &QWidget::hide);

    connect(_commands, &PanelCommands::rebuild_all, this, &MainWindow::_build_ui);
    connect(_commands, &PanelCommands::rebuild_sidebar, this, &MainWindow::_build_sidebar);
    connect(_commands, &PanelCommands::hotkey_changed, this, &MainWindow::_on_hk);
    connect(_commands, &PanelCommands::zoom_changed, this, &MainWindow::_apply_zoom);

    connect(_paste, &PasteSequence::hide_requested, this, &QWidget::hide);
    connect(_paste, &PasteSequence::pasted, this, &MainWindow::_do_paste);
    // Nothing pasted: the person is back in the window they came from.
    connect(_templates, &TemplateUse::cancelled, _paste, &PasteSequence::return_focus);

    // The scheduler is made before the dock controller, which keeps a reference to it; both are
    // children of the window. The pointer lambda reads QCursor::pos afresh at each call, and
    // current_monitors queries the monitors as they are when called.
    _delays = new DelayScheduler(this);
    _dock = new DockController(
        this, *_delays,
        [] {
            const QPoint p = QCursor::pos();
            return Point{p.x(), p.y()};
        },
        current_monitors, this);
    watch_monitors(this, [this] { _on_monitors_changed(); });

    // _apply_zoom resizes and then builds again, so the panel ends up built at the stored zoom.
    _build_ui();
    _apply_zoom();
}

MainWindow::~MainWindow() = default;

QIcon MainWindow::_make_icon(const QString& name, int size, const QColor& color)
{
    return toolbar_icon(name, size, color);
}

void MainWindow::_build_ui()
{
    _build_sidebar();
    _build_prompts();
    // Records which view was just built and whether the window was visible then; showEvent sets
    // the second to true.
    _built_view = _current_view();
    _built_view_shown = isVisible();
}

void MainWindow::_build_sidebar()
{
    _sidebar->_build_sidebar(_state.active_cat);
}

void MainWindow::_build_prompts()
{
    // Before the first layout the list's viewport has no height yet: the container's height
    // below the toolbar stands in for it.
    _list->_build_prompts({_state.active_cat, _state.search_text, _state.sort_by},
                          _win_h - PanelToolbar::HEIGHT);
}

void MainWindow::_clear(QLayout* layout)
{
    clear_layout(layout);
}

void MainWindow::_apply_zoom()
{
    const Settings settings(data.settings);
    // The order matters: the window size first, then the container inside its margin, the sidebar
    // width and the font, and only then the rebuild, so the rows are laid out at the new sizes.
    const ZoomSizes sizes = zoom_sizes(settings.zoom(), settings.large_font());
    _win_w = sizes.win_w;
    _win_h = sizes.win_h;
    _sidebar_w = sizes.sidebar_w;
    setFixedSize(_win_w + 2 * SHADOW, _win_h + 2 * SHADOW);
    container->setGeometry(SHADOW, SHADOW, _win_w, _win_h);
    _sidebar->setFixedWidth(_sidebar_w);
    set_app_font(sizes.font_pt);
    _build_ui();
    // A visible free panel that grew may reach past its monitor, so it is pulled back even though
    // its centre is still there; a docked panel is left to the dock controller.
    if (isVisible() && !_docked())
        _hold_on_monitor(false);
}

void MainWindow::_hold_on_monitor(bool only_when_lost)
{
    // The monitor that holds the panel's centre; the primary one when none does any more.
    const QRect g = geometry();
    const Point centre{g.center().x(), g.center().y()};
    const Monitors monitors = current_monitors();
    const Monitor* monitor = monitor_at(monitors, centre);
    // Lost when no monitor is found for the centre, or the one returned does not contain it.
    const bool lost = !monitor || !contains(monitor->full, centre);
    // For a monitor change, a panel whose centre is still on a monitor stays exactly where it is.
    if (only_when_lost && !lost)
        return;
    if (lost)
        monitor = primary_monitor(monitors);
    // With no monitors reported at all the panel is not moved.
    if (!monitor)
        return;
    const Point to = hold_on_screen({g.x(), g.y(), g.width(), g.height()}, monitor->available);
    move(to.x, to.y);
}

void MainWindow::_on_monitors_changed()
{
    // A hidden free panel is not moved here; only a visible one is checked, and only moved when
    // its centre is lost.
    if (_docked())
        _dock->monitors_changed();
    else if (isVisible())
        _hold_on_monitor(true);
}

void MainWindow::_apply_font_scale()
{
    const Settings settings(data.settings);
    // Unlike _apply_zoom, this changes only the font: the window size and sidebar width stay.
    set_app_font(font_point_size(settings.zoom(), settings.large_font()));
    _build_ui();
}

void MainWindow::_minimize_window()
{
    // Falls back to Qt's own minimising when there is no window system or it reports failure.
    if (!_windows || !_windows->minimize(static_cast<WindowId>(winId())))
        showMinimized();
}

bool MainWindow::force_foreground(quint64 handle)
{
    return _windows && _windows->force_foreground(static_cast<WindowId>(handle));
}

void MainWindow::showEvent(QShowEvent* event)
{
    _built_view_shown = true;
    QWidget::showEvent(event);
}

void MainWindow::hideEvent(QHideEvent* event)
{
    // Popups are closed with the panel, and a pending template summon is dropped.
    _popups->hide_all();
    _templates->forget_summon();
    QWidget::hideEvent(event);
    // Once the hide's own work is over (a use's paste, a collapsing search), and only while the
    // panel stays away: a summon sooner rebuilds, as it always did.
    if (!event->spontaneous())
        _delays->after(PREPARE_SUMMON_MS, [this] { _prepare_summon(); });
}

void MainWindow::changeEvent(QEvent* event)
{
    // ActivationChange comes for gaining and for losing the activation; only a loss is acted on,
    // before the base class sees the event.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        _on_deactivated();
    QWidget::changeEvent(event);
}

void MainWindow::_on_deactivated()
{
    // The side panel holds the activation while the user edits in it: the panel keeps it then.
    const QWidget* active = QApplication::activeWindow();
    // The activation moving to one of the panel's own popups counts as keeping it.
    if (active == this || _popups->is_popup(active))
        return;
    if (_docked()) {
        _popups->hide_all();
        // The docked panel is not hidden here: the controller checks again after its delay, since
        // the activation may come back.
        _dock->deactivated();
    } else if (!_state._ignore_deactivate && !_has_visible_dialog()) {
        _popups->hide_all();
        hide();
    }
}

bool MainWindow::_has_visible_dialog() const
{
    // findChildren searches the whole tree under the window, so only dialogs parented to it are
    // found.
    const QList<QDialog*> dialogs = findChildren<QDialog*>();
    return std::any_of(dialogs.cbegin(), dialogs.cend(),
                       [](const QDialog* dialog) { return dialog->isVisible(); });
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape hides the panel whether it is docked or free; every other key goes to the base class.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* obj, QEvent* event)
{
    // The globe button: the link card opens on enter and goes 400 ms after leave. The button
    // still gets every event.
    if (obj == _toolbar->_ai_btn()) {
        if (event->type() == QEvent::Enter)
            _show_ai();
        else if (event->type() == QEvent::Leave)
            _popups->links_popup()->schedule_hide();
        // Returning false lets the button handle the event as usual.
        return false;
    }
    return QWidget::eventFilter(obj, event);
}

void MainWindow::_switch_cat(const std::optional<QString>& new_cat)
{
    // Two empty optionals compare equal, so choosing "全部" again while it is active does nothing.
    if (new_cat == _state.active_cat)
        return;
    // The highlight is moved before _state changes, because it needs the old category to clear its
    // row.
    _sidebar->move_highlight(_state.active_cat, new_cat);
    _state.active_cat = new_cat;
    _build_prompts();
}

void MainWindow::_snap_highlight()
{
    _sidebar->_snap_highlight();
}

void MainWindow::_drop_category(int global_y)
{
    _sidebar->_drop_category(global_y);
}

void MainWindow::_expand_search()
{
    _toolbar->_expand_search();
}

void MainWindow::_collapse_search()
{
    _toolbar->_collapse_search();
}

void MainWindow::_on_search(const QString& text)
{
    // Trimmed, so a search of only spaces shows the same list as no search.
    _state.search_text = text.trimmed();
    _build_prompts();
}

void MainWindow::_on_search_collapsed()
{
    _state.search_text.clear();
    _build_prompts();
}

void MainWindow::_set_sort(const QString& key)
{
    _state.sort_by = key;
    _build_prompts();
}

void MainWindow::_ctx_menu(const QString& id, const QPoint& at)
{
    _commands->_ctx_menu(id, at);
}

void MainWindow::_edit_prompt_by_id(const QString& id)
{
    _commands->_edit_prompt_by_id(id);
}

void MainWindow::_edit_prompt(const nlohmann::ordered_json& record)
{
    _commands->_edit_prompt(record);
}

void MainWindow::_add_prompt_in_cat()
{
    _commands->_add_prompt_in_cat();
}

void MainWindow::_cat_ctx(const QString& name, const QPoint& at)
{
    _commands->_cat_ctx(name, at);
}

void MainWindow::_rename_category(const QString& old_name)
{
    _commands->_rename_category(old_name);
}

void MainWindow::_add_category()
{
    _commands->_add_category();
}

void MainWindow::_import()
{
    _commands->_import();
}

void MainWindow::_export()
{
    _commands->_export();
}

void MainWindow::_show_ai()
{
    _popups->show_links(_toolbar->_ai_btn());
}

void MainWindow::_open_settings()
{
    // The font is applied again whatever the dialog returned, and import or export runs only after
    // the dialog has closed.
    const int rc = _commands->_run_settings();
    _apply_font_scale();
    if (rc == SettingsDialog::RESULT_IMPORT)
        _import();
    else if (rc == SettingsDialog::RESULT_EXPORT)
        _export();
}

void MainWindow::_on_hk(const QString& hid)
{
    // With no hotkey listener the change is ignored and no toast is shown.
    if (!_hotkey_listener)
        return;
    const std::string id = hid.toStdString();
    const Settings settings(data.settings);
    // The toast shows the id itself unless a label is found for it.
    std::string label = id;
    try {
        if (id == "custom") {
            // A custom hotkey with no stored combo is set with an empty string, and its label
            // falls back to the id.
            _hotkey_listener->set_hotkey(id, settings.custom_hotkey_combo().value_or(""));
            label = settings.custom_hotkey_label().value_or(id);
        } else {
            _hotkey_listener->set_hotkey(id);
            if (const HotkeyOption* option = find_hotkey_option(id))
                label = option->label;
        }
    } catch (...) {
        // The listener could not start one of the hook's: the watchdog tries again; the
        // settings go on being applied.
        _global_except_hook();
        // Any failure ends here without a toast.
        return;
    }
    (new Toast(QStringLiteral("快捷键已改为：") + QString::fromStdString(label)))->show_at_cursor();
}
